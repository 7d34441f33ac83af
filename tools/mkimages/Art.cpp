#include "Art.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>

#include "PixelFont.h"

namespace mkimages {

namespace {

// Skins come in threes: 1 normal, 2 hovered, 3 pressed.
enum State { kNormal = 1, kHover = 2, kPressed = 3 };

// A fixed pseudo-random sequence, so every build draws the same stars and
// windows.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  std::uint32_t state_;
};

Shape Triangle(float ax, float ay, float bx, float by, float cx, float cy) {
  return Polygon({ax, ay, bx, by, cx, cy});
}

// A `line` wide border lying just inside the rounded face inset by `inset`
// from the w x h canvas edges, with corner radius r.
Shape InnerBorder(float w, float h, float inset, float r, float line) {
  const float half = line * 0.5f;
  return Outline(RoundRect(inset + half, inset + half, w - inset - half, h - inset - half, r - half), line);
}

// ---------------------------------------------------------------------------
// The backlog view's 16 x 16 controls: a rounded square with a glyph.

struct SmallStyle {
  Rgba fill, border, glyph;
  float dy;  // the glyph sinks by a pixel while pressed
};

SmallStyle SmallButtonStyle(int state) {
  switch (state) {
    case kHover:
      return {Argb(0xF04A6C96), Rgb(0xC4DCFF), Rgb(0xFFFFFF), 0};
    case kPressed:
      return {Argb(0xF0253A58), Rgb(0x6F8FB8), Rgb(0xC8D8EC), 1};
    default:
      return {Argb(0xD83A4452), Rgb(0x8494A8), Rgb(0xF0F3F7), 0};
  }
}

void SquareBase(Canvas& c, const SmallStyle& s) {
  Shape base = RoundRect(0.5f, 0.5f, 15.5f, 15.5f, 3.5f);
  c.Fill(base, s.fill);
  c.Fill(Outline(RoundRect(1.0f, 1.0f, 15.0f, 15.0f, 3.0f), 1.0f), s.border);
}

void RoundBase(Canvas& c, const SmallStyle& s) {
  c.Fill(Circle(8, 8, 7.5f), s.fill);
  c.Fill(Outline(Circle(8, 8, 7.0f), 1.0f), s.border);
}

enum class Arrow { Up, Down, Left, Right };

std::function<void(Canvas&)> ArrowButton(Arrow dir, int state) {
  return [dir, state](Canvas& c) {
    const SmallStyle s = SmallButtonStyle(state);
    SquareBase(c, s);
    const float d = s.dy;
    Shape t = dir == Arrow::Up     ? Triangle(8, 4 + d, 12.5f, 11 + d, 3.5f, 11 + d)
              : dir == Arrow::Down ? Triangle(8, 12 + d, 12.5f, 5 + d, 3.5f, 5 + d)
              : dir == Arrow::Left ? Triangle(4, 8 + d, 11, 3.5f + d, 11, 12.5f + d)
                                   : Triangle(12, 8 + d, 5, 3.5f + d, 5, 12.5f + d);
    c.Fill(t, s.glyph);
  };
}

// Voice replay: a loudspeaker with one sound wave.
std::function<void(Canvas&)> VoiceIcon(int state) {
  return [state](Canvas& c) {
    const SmallStyle s = SmallButtonStyle(state);
    RoundBase(c, s);
    const float d = s.dy;
    Shape speaker = Union(Rect(3.5f, 6.5f + d, 6.0f, 9.5f + d), Polygon({5.5f, 6.5f + d, 9.0f, 3.8f + d, 9.0f, 12.2f + d,
                                                                          5.5f, 9.5f + d}));
    Shape wave = Intersect(Outline(Circle(8.5f, 8 + d, 4.0f), 1.3f), Rect(10.3f, 0, 16, 16));
    c.Fill(Union(speaker, wave), s.glyph);
  };
}

// Jump back: an arrow that turns round to the left.
std::function<void(Canvas&)> JumpIcon(int state) {
  return [state](Canvas& c) {
    const SmallStyle s = SmallButtonStyle(state);
    RoundBase(c, s);
    const float d = s.dy;
    Shape head = Triangle(3.2f, 6.0f + d, 7.2f, 3.0f + d, 7.2f, 9.0f + d);
    Shape top = Capsule(6.5f, 6.0f + d, 9.5f, 6.0f + d, 1.0f);
    Shape turn = Intersect(Outline(Circle(9.5f, 8.5f + d, 2.5f), 2.0f), Rect(9.5f, 0, 16, 16));
    Shape bottom = Capsule(9.5f, 11.0f + d, 6.0f, 11.0f + d, 1.0f);
    c.Fill(Union(Union(head, top), Union(turn, bottom)), s.glyph);
  };
}

// The scrollbar track: a groove down the middle of the 16-pixel strip, its
// height the track's drawn height, so it shows unstretched.
void ScrollTrack(Canvas& c) {
  const float h = static_cast<float>(c.Height());
  c.Fill(Rect(0, 0, 16, h), Argb(0x40101820));
  c.Fill(Capsule(8, 6, 8, h - 6, 3.0f), Argb(0xE01C222B));
  c.Fill(Outline(Capsule(8, 6, 8, h - 6, 3.0f), 1.0f), Argb(0xC05A6678));
}

// The scrollbar thumb is stretched to the page's share of the track, so it
// is the same on every row: only its cross-section is drawn.
std::function<void(Canvas&)> ScrollThumb(int state) {
  return [state](Canvas& c) {
    Rgba left = Rgb(0xB4C0CE), right = Rgb(0x7C8898), edge = Rgb(0x4C5868);
    if (state == kHover) left = Rgb(0xDCEAFC), right = Rgb(0x9DB8DA), edge = Rgb(0x5A7AA6);
    if (state == kPressed) left = Rgb(0x86AEE6), right = Rgb(0x4A72AC), edge = Rgb(0x2E4C78);
    const float h = static_cast<float>(c.Height());
    c.Fill(Rect(2, -1, 14, h + 1), HorizontalGradient(2, left, 14, right));
    c.Fill(Rect(2, -1, 3, h + 1), edge);
    c.Fill(Rect(13, -1, 14, h + 1), edge);
  };
}

// The mode indicator (auto, skip, play list): a badge with a fast-forward
// sign, one text line high.
void ModeIndicator(Canvas& c) {
  c.Fill(Circle(16, 16, 15), Argb(0xD81B2A40));
  c.Fill(Outline(Circle(16, 16, 14.2f), 1.6f), Rgb(0xFFD25A));
  c.Fill(Union(Triangle(8.5f, 10, 16, 16, 8.5f, 22), Triangle(16, 10, 23.5f, 16, 16, 22)), Rgb(0xFFD25A));
}

// A flat white picture: tinted by vertex colour for the backlog and panel
// backgrounds and the screen overlays. Screen overlays take this picture's
// size, so it covers a whole virtual screen; a power of two on both sides
// keeps every texture coordinate on white.
void PlainColour(Canvas& c) { c.Clear(Rgb(0xFFFFFF)); }

// ---------------------------------------------------------------------------
// The quit dialog.

void QuitDialog(Canvas& c) {
  const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
  Shape panel = RoundRect(1, 1, w - 1, h - 1, 18);
  c.Fill(panel, VerticalGradient(0, Argb(0xF22C3A50), h, Argb(0xF21A2230)));
  c.Fill(Outline(RoundRect(2.5f, 2.5f, w - 2.5f, h - 2.5f, 16.5f), 3.0f), Rgb(0xC8D6EA));
  c.Fill(Outline(RoundRect(8, 8, w - 8, h - 8, 12), 1.0f), Argb(0x40FFFFFF));
  const float cell = 6;
  const std::string_view title = "QUIT?";
  c.Fill(TextShape(title, std::round((w - TextWidth(title, cell)) * 0.5f), 40, cell), Rgb(0xF4F7FB));
  c.Fill(Capsule(40, 112, w - 40, 112, 1.0f), Argb(0x50C8D6EA));
}

struct ButtonColours {
  std::uint32_t top, bottom, border;
};

std::function<void(Canvas&)> DialogButton(std::string_view word, ButtonColours normal, ButtonColours hover,
                                          ButtonColours pressed, int state) {
  return [=](Canvas& c) {
    const ButtonColours& k = state == kHover ? hover : state == kPressed ? pressed : normal;
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    const float border = state == kHover ? 2.5f : 2.0f;
    c.Fill(RoundRect(1, 1, w - 1, h - 1, 10), VerticalGradient(1, Rgb(k.top), h - 1, Rgb(k.bottom)));
    c.Fill(InnerBorder(w, h, 1, 10, border), Rgb(k.border));
    const float cell = 4, d = state == kPressed ? 1.0f : 0.0f;
    const float x = std::round((w - TextWidth(word, cell)) * 0.5f), y = std::round((h - 7 * cell) * 0.5f);
    if (state != kPressed) c.Fill(TextShape(word, x + 1, y + 1.5f, cell), Argb(0x60000000));
    c.Fill(TextShape(word, x + d, y + d, cell), Rgb(state == kPressed ? 0xDDE4EA : 0xFFFFFF));
  };
}

constexpr ButtonColours kYes[] = {{0x3C8F5E, 0x2A6B45, 0x9FE0B8},
                                  {0x52B87C, 0x3A9160, 0xE8FFF0},
                                  {0x245A3A, 0x1C4A2F, 0x7FC49A}};
constexpr ButtonColours kNo[] = {{0xA24047, 0x7C2C33, 0xF0A8AE},
                                 {0xCC5760, 0xA03A43, 0xFFE8EA},
                                 {0x6A2227, 0x551A1F, 0xC07C82}};

std::function<void(Canvas&)> YesButton(int state) { return DialogButton("YES", kYes[0], kYes[1], kYes[2], state); }
std::function<void(Canvas&)> NoButton(int state) { return DialogButton("NO", kNo[0], kNo[1], kNo[2], state); }

// ---------------------------------------------------------------------------
// The options panel's control atlas. The panel reads three cells, in texels:
// the button frame (136, 0)-(252, 54), the slider track (1, 187)-(93, 228)
// and the slider thumb (151, 193)-(192, 234). Each is drawn a texel inside
// its cell, so filtering at the cell's edge meets transparency, not a
// neighbour. The panel tints them by state and writes black captions on the
// buttons, so the faces are light.

void ControlAtlas(Canvas& c) {
  // Button frame.
  {
    const float x0 = 137, y0 = 1, x1 = 251, y1 = 53;
    c.Fill(RoundRect(x0, y0, x1, y1, 9), VerticalGradient(y0, Rgb(0xFAFBFD), y1, Rgb(0xD2D8E2)));
    c.Fill(Outline(RoundRect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 8), 2.0f), Rgb(0x465262));
    c.Fill(Capsule(x0 + 9, y0 + 4.5f, x1 - 9, y0 + 4.5f, 0.8f), Argb(0xB0FFFFFF));
  }
  // Slider track: a groove across the middle of the cell.
  {
    const float x0 = 2, x1 = 92, cy = (187.0f + 228.0f) * 0.5f;
    c.Fill(Capsule(x0 + 7, cy, x1 - 7, cy, 7), VerticalGradient(cy - 7, Rgb(0x2A313C), cy + 7, Rgb(0x4A5564)));
    c.Fill(Outline(Capsule(x0 + 7, cy, x1 - 7, cy, 6.5f), 1.5f), Rgb(0x9AA6B6));
  }
  // Slider thumb: a round knob filling the cell.
  {
    const float cx = (151.0f + 192.0f) * 0.5f, cy = (193.0f + 234.0f) * 0.5f, r = 19.5f;
    c.Fill(Circle(cx, cy, r), VerticalGradient(cy - r, Rgb(0xFFFFFF), cy + r, Rgb(0xB8C2D0)));
    c.Fill(Outline(Circle(cx, cy, r - 1.0f), 2.0f), Rgb(0x3E4A5A));
    c.Fill(Circle(cx, cy, 5.0f), Rgb(0x6E7C90));
  }
}

// ---------------------------------------------------------------------------
// The demo story's pictures.

// Message window: an opaque pale paper panel with a dark border. The
// finished text pulses from its own colour (config.txt) to black and on to
// that colour's complement; only a light panel under a mid-grey text keeps
// all three readable, and an opaque one keeps the background out of it.
void MessageWindow(Canvas& c) {
  const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
  c.Fill(RoundRect(2, 2, w - 2, h - 2, 16), VerticalGradient(2, Rgb(0xFBF9F3), h - 2, Rgb(0xF4F0E6)));
  c.Fill(Outline(RoundRect(3.5f, 3.5f, w - 3.5f, h - 3.5f, 14.5f), 2.5f), Rgb(0x1C2C48));
  c.Fill(Outline(RoundRect(9, 9, w - 9, h - 9, 10), 1.0f), Argb(0x401C2C48));
}

// A choice button with a lettered badge at its left end.
std::function<void(Canvas&)> ChoiceButton(char letter, int state) {
  return [letter, state](Canvas& c) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    Rgba fill = Argb(0xD81C2C48), border = Rgb(0x90A8D0), badge = Rgb(0xDCE6F5);
    float line = 2, d = 0;
    if (state == kHover) fill = Argb(0xEB2E4C80), border = Rgb(0xFFD25A), badge = Rgb(0xFFD25A), line = 3;
    if (state == kPressed) fill = Argb(0xF214203A), border = Rgb(0xC9A441), badge = Rgb(0xB89438), d = 1;
    c.Fill(RoundRect(2, 2, w - 2, h - 2, 14), fill);
    c.Fill(InnerBorder(w, h, 2, 14, line), border);
    const float cy = h * 0.5f + d, cx = 30 + d;
    c.Fill(Circle(cx, cy, 17), badge);
    const char text[2] = {letter, 0};
    const float cell = 3;
    c.Fill(TextShape(text, cx - 7.5f, cy - 10.5f, cell), Rgb(0x1C2C48));
  };
}

// The story's small menu buttons (auto, skip, back, quit), one word each,
// in the choice buttons' colours so the two read as one set.
std::function<void(Canvas&)> MenuButton(std::string word, int state) {
  return [word = std::move(word), state](Canvas& c) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    Rgba fill = Argb(0xC81C2C48), border = Rgb(0x90A8D0), ink = Rgb(0xE8EEF8);
    float line = 1.5f, d = 0;
    if (state == kHover) fill = Argb(0xE62E4C80), border = Rgb(0xFFD25A), ink = Rgb(0xFFE9A8), line = 2;
    if (state == kPressed) fill = Argb(0xF014203A), border = Rgb(0xC9A441), ink = Rgb(0xC9B27A), d = 1;
    c.Fill(RoundRect(1, 1, w - 1, h - 1, 8), fill);
    c.Fill(InnerBorder(w, h, 1, 8, line), border);
    const float cell = 2;
    const float x = std::round((w - TextWidth(word, cell)) * 0.5f) + d, y = std::round((h - 7 * cell) * 0.5f) + d;
    c.Fill(TextShape(word, x, y, cell), ink);
  };
}

// The track of the demo's setting sliders: a groove with end caps, in the
// menu buttons' colours.
void SliderTrack(Canvas& c) {
  const float w = static_cast<float>(c.Width()), cy = static_cast<float>(c.Height()) * 0.5f;
  c.Fill(Capsule(6, cy, w - 6, cy, 5), VerticalGradient(cy - 5, Rgb(0x14203A), cy + 5, Rgb(0x2E4C80)));
  c.Fill(Outline(Capsule(6, cy, w - 6, cy, 4.5f), 1.5f), Rgb(0x90A8D0));
}

// The knob of a setting slider: a round badge that lights up under the
// cursor and darkens while held.
std::function<void(Canvas&)> SliderKnob(int state) {
  return [state](Canvas& c) {
    const float r = static_cast<float>(c.Width()) * 0.5f;
    Rgba fill = Rgb(0xDCE6F5), border = Rgb(0x1C2C48);
    if (state == kHover) fill = Rgb(0xFFD25A);
    if (state == kPressed) fill = Rgb(0xB89438), border = Rgb(0xFFE9A8);
    c.Fill(Circle(r, r, r - 1), fill);
    c.Fill(Outline(Circle(r, r, r - 2), 2.0f), border);
  };
}

// A save slot: a long bar that the slot's caption covers from its left
// end, with the word at its right end.
std::function<void(Canvas&)> SlotBar(int state) {
  return [state](Canvas& c) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    Rgba fill = Argb(0xB41C2C48), border = Rgb(0x90A8D0), ink = Rgb(0xE8EEF8);
    float line = 1.5f, d = 0;
    if (state == kHover) fill = Argb(0xDC2E4C80), border = Rgb(0xFFD25A), ink = Rgb(0xFFE9A8), line = 2;
    if (state == kPressed) fill = Argb(0xF014203A), border = Rgb(0xC9A441), ink = Rgb(0xC9B27A), d = 1;
    c.Fill(RoundRect(1, 1, w - 1, h - 1, 10), fill);
    c.Fill(InnerBorder(w, h, 1, 10, line), border);
    const float cell = 2;
    const std::string word = "SAVE";
    const float x = w - 12 - TextWidth(word, cell) + d, y = std::round((h - 7 * cell) * 0.5f) + d;
    c.Fill(TextShape(word, x, y, cell), ink);
  };
}

void DayBackground(Canvas& c) {
  c.Fill(VerticalStops({{0, Rgb(0x3E7FD0)}, {380, Rgb(0xA8D4F2)}, {600, Rgb(0xD8EEF8)}}));
  c.Fill(Circle(620, 130, 170), Glow(620, 130, 170, Argb(0xC0FFF6C8)));
  c.Fill(Circle(620, 130, 46), Rgb(0xFFF2B8));
  auto cloud = [&](float x, float y, float s) {
    Shape shape = Union(Union(Circle(x - 32 * s, y + 8 * s, 30 * s), Circle(x, y - 10 * s, 40 * s)),
                        Union(Circle(x + 38 * s, y + 8 * s, 28 * s), RoundRect(x - 60 * s, y + 6 * s, x + 64 * s,
                                                                               y + 38 * s, 16 * s)));
    c.Fill(shape, Argb(0xEEFFFFFF));
  };
  cloud(200, 140, 1.0f);
  cloud(450, 230, 0.7f);
  c.Fill(Ellipse(220, 640, 460, 210), VerticalGradient(430, Rgb(0x7CC274), 600, Rgb(0x5A9E55)));
  c.Fill(Ellipse(660, 690, 480, 220), VerticalGradient(470, Rgb(0x58A652), 600, Rgb(0x3E7F40)));
  c.Fill(Polygon({380, 600, 470, 600, 430, 500, 412, 500}), Rgb(0xE8D9A8));
}

void SunsetBackground(Canvas& c) {
  c.Fill(VerticalStops({{0, Rgb(0x2B1E5A)}, {250, Rgb(0x8A3A6E)}, {420, Rgb(0xF07850)}, {470, Rgb(0xFFC070)}}));
  c.Fill(Circle(400, 440, 220), Glow(400, 440, 220, Argb(0x90FFD8A0)));
  c.Fill(Circle(400, 450, 80), Rgb(0xFFE2A6));
  c.Fill(Triangle(-60, 472, 140, 290, 330, 472), Rgb(0x3A2248));
  c.Fill(Triangle(470, 472, 670, 270, 880, 472), Rgb(0x2E1A3C));
  c.Fill(Rect(0, 470, 800, 600), VerticalGradient(470, Rgb(0x5A3068), 600, Rgb(0x1E1238)));
  for (int i = 0; i < 6; ++i) {
    const float y = 488 + i * 18.0f, half = 70 - i * 10.0f;
    c.Fill(Capsule(400 - half, y, 400 + half, y, 2.5f), Argb(0x90FFD08A));
  }
}

void NightBackground(Canvas& c) {
  c.Fill(VerticalStops({{0, Rgb(0x070B1E)}, {420, Rgb(0x1C2A58)}, {600, Rgb(0x2A3A6E)}}));
  Lcg rng(20240611u);
  for (int i = 0; i < 140; ++i) {
    const float x = rng.Range(0, 800), y = rng.Range(0, 400), r = rng.Range(0.6f, 1.7f), a = rng.Range(0.5f, 1.0f);
    c.Fill(Circle(x, y, r), WithAlpha(Rgb(0xF8F4E0), a));
  }
  c.Fill(Circle(640, 110, 120), Glow(640, 110, 120, Argb(0x60F4F0D8)));
  c.Fill(Subtract(Circle(640, 110, 42), Circle(662, 96, 38)), Rgb(0xF4F0D8));
  float x = 0;
  while (x < 800) {
    const float width = rng.Range(50, 110), height = rng.Range(120, 300);
    const float top = 600 - height;
    c.Fill(Rect(x, top, x + width - 4, 600), Rgb(0x0C1024));
    for (float wy = top + 12; wy < 590; wy += 18) {
      for (float wx = x + 8; wx < x + width - 14; wx += 14) {
        if (rng.Next() < 0.35f) c.Fill(Rect(wx, wy, wx + 6, wy + 8), Argb(0xD8FFD680));
      }
    }
    x += width;
  }
}

// Two people, as flat silhouettes with a lighter rim.
void FirstCharacter(Canvas& c) {
  // Short hair with a fringe that slants across the forehead.
  Shape hair = Intersect(Ellipse(160, 106, 64, 72), Polygon({80, 20, 240, 20, 240, 76, 80, 118}));
  Shape body = Union(Union(Ellipse(160, 112, 58, 66), Rect(136, 160, 184, 250)), RoundRect(54, 228, 266, 560, 80));
  Shape figure = Union(hair, body);
  c.Fill(figure, VerticalGradient(40, Rgb(0x4A98A8), 480, Rgb(0x1F4C56)));
  c.Fill(hair, Rgb(0x173A42));
  c.Fill(Outline(Grow(figure, -1.5f), 2.0f), Argb(0xB09ED8E0));
}

void SecondCharacter(Canvas& c) {
  Shape hair = Union(Ellipse(160, 150, 82, 122), Ellipse(160, 104, 64, 70));
  Shape dress = Union(RoundRect(76, 228, 244, 330, 56), Polygon({104, 250, 216, 250, 282, 480, 38, 480}));
  Shape body = Union(Union(hair, Ellipse(160, 112, 54, 62)), Union(Rect(140, 160, 180, 250), dress));
  c.Fill(body, VerticalGradient(40, Rgb(0xB0609C), 480, Rgb(0x5C2C52)));
  c.Fill(Subtract(hair, Union(Ellipse(160, 118, 50, 58), dress)), Rgb(0x3E1A38));
  c.Fill(Outline(Grow(body, -1.5f), 2.0f), Argb(0xB0F0C0E4));
}

// A bright panel with speed lines and a star burst.
void CutInPicture(Canvas& c) {
  const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
  Shape panel = RoundRect(0, 0, w, h, 24);
  c.Fill(panel, HorizontalGradient(0, Rgb(0xFF9A3C), w, Rgb(0xE0503A)));
  for (int i = 0; i < 9; ++i) {
    const float y = 20 + i * 25.0f, x = 10 + (i % 3) * 40.0f;
    c.Fill(Intersect(Capsule(x, y, x + 150, y, 2.0f), panel), Argb(0x60FFFFFF));
  }
  const float cx = w * 0.62f, cy = h * 0.5f, r = 70;
  auto square = [&](float turn) {
    std::vector<float> xy;
    for (int k = 0; k < 4; ++k) {
      const float a = turn + k * 1.5707963f;
      xy.push_back(cx + r * std::cos(a));
      xy.push_back(cy + r * std::sin(a));
    }
    return Polygon(xy);
  };
  c.Fill(Union(square(0), square(0.7853982f)), Argb(0xF0FFF4D0));
  c.Fill(Circle(cx, cy, 30), Rgb(0xFFC24A));
  c.Fill(Outline(Grow(panel, -2), 3.0f), Argb(0xE0FFFFFF));
}

std::string Numbered(std::string_view stem, int state, std::string_view ext) {
  return std::string(stem) + std::to_string(state) + std::string(ext);
}

}  // namespace

std::vector<ImageSpec> AllImages() {
  std::vector<ImageSpec> out;
  auto add = [&](std::string path, int w, int h, FileFormat f, std::function<void(Canvas&)> draw) {
    out.push_back({std::move(path), w, h, f, std::move(draw)});
  };
  const FileFormat dds = FileFormat::Dds;

  // The game scene's interface skins.
  add("Default/dxutcontrols.dds", 256, 256, dds, ControlAtlas);
  add("Default/color.dds", 1024, 1024, dds, PlainColour);
  add("Default/s0.dds", 16, 568, dds, ScrollTrack);
  for (int s = 1; s <= 3; ++s) add(Numbered("Default/s", s, ".dds"), 16, 64, dds, ScrollThumb(s));
  for (int s = 1; s <= 3; ++s) add(Numbered("Default/v", s, ".dds"), 16, 16, dds, VoiceIcon(s));
  for (int s = 1; s <= 3; ++s) add(Numbered("Default/b", s, ".dds"), 16, 16, dds, JumpIcon(s));
  for (int s = 1; s <= 3; ++s) add(Numbered("Default/top", s, ".dds"), 16, 16, dds, ArrowButton(Arrow::Up, s));
  for (int s = 1; s <= 3; ++s) add(Numbered("Default/btm", s, ".dds"), 16, 16, dds, ArrowButton(Arrow::Down, s));
  add("Default/auto.dds", 32, 32, dds, ModeIndicator);
  for (int s = 1; s <= 3; ++s) add(Numbered("Default/r", s, ".dds"), 16, 16, dds, ArrowButton(Arrow::Right, s));
  for (int s = 1; s <= 3; ++s) add(Numbered("Default/l", s, ".dds"), 16, 16, dds, ArrowButton(Arrow::Left, s));
  for (int s = 1; s <= 3; ++s) {
    add(Numbered("Default/yes", s, ".dds"), 96, 48, dds, YesButton(s));
    add(Numbered("Default/no", s, ".dds"), 96, 48, dds, NoButton(s));
  }
  add("Default/close.dds", 400, 200, dds, QuitDialog);

  // The demo story.
  add("bg01.png", 800, 600, FileFormat::PngRgb, DayBackground);
  add("bg02.png", 800, 600, FileFormat::PngRgb, SunsetBackground);
  add("bg03.png", 800, 600, FileFormat::PngRgb, NightBackground);
  add("window.png", 760, 160, FileFormat::PngRgba, MessageWindow);
  add("chara01.png", 320, 480, FileFormat::PngRgba, FirstCharacter);
  add("chara02.png", 320, 480, FileFormat::PngRgba, SecondCharacter);
  for (char letter : {'A', 'B'}) {
    for (int s = 1; s <= 3; ++s) {
      add(Numbered(std::string("choice") + letter, s, ".png"), 480, 56, FileFormat::PngRgba, ChoiceButton(letter, s));
    }
  }
  add("cutin.png", 400, 240, FileFormat::PngRgba, CutInPicture);
  for (int s = 1; s <= 3; ++s) add(Numbered("slot", s, ".png"), 560, 36, FileFormat::PngRgba, SlotBar(s));
  for (const char* word : {"auto", "skip", "back", "quit", "set", "save", "load", "read"}) {
    std::string upper(word);
    for (char& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
    for (int s = 1; s <= 3; ++s) {
      add(Numbered(std::string("btn_") + word, s, ".png"), 64, 24, FileFormat::PngRgba, MenuButton(upper, s));
    }
  }
  add("slider_track.png", 240, 24, FileFormat::PngRgba, SliderTrack);
  for (int s = 1; s <= 3; ++s) add(Numbered("slider_knob", s, ".png"), 24, 24, FileFormat::PngRgba, SliderKnob(s));
  return out;
}

}  // namespace mkimages
