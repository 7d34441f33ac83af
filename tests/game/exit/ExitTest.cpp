// Leaving a block: the text is completed first, then the exit animation
// starts once (snapshot, fading and moving images, channel fades, the first
// effect) and the caller waits until all of it has finished.
#include "DeviceTestAccess.h"
#include "ExitFixture.h"

namespace {

using exittest::Block;
using exittest::ExitFixture;

class Exit : public ExitFixture {};

std::vector<std::string> ConfigWith(int line, const std::string& value) {
  auto config = titletest::DemoConfig();
  config[static_cast<std::size_t>(line)] = value;
  return config;
}

TEST_F(Exit, TextIsCompletedFirstThenTheAnimationRunsToItsEnd) {
  ASSERT_TRUE(Start(Block("\tmsg Hello there, reader\n\t[o] 0 0 chara01.png 1000\n"),
                    ConfigWith(titletest::kTextColor, "FF00FF00")));
  ASSERT_TRUE(TextStillAppearing());

  // First advance: the whole text in the text colour, nothing else.
  EXPECT_TRUE(title->HandleAdvance());
  EXPECT_FALSE(title->exitAnim.exitAnimation);
  EXPECT_FALSE(TextStillAppearing());
  const CFlowFont& font = *B().flowFonts.at(0);
  ASSERT_FALSE(font.glyphs().empty());
  for (std::size_t i = 0; i < font.glyphs().size(); ++i) {
    EXPECT_NE(font.shown()[i], 0) << i;
    EXPECT_EQ(font.glyphs()[i]->quad->diffuse[0], 0xFF00FF00u) << i;
  }
  EXPECT_FALSE(B().images[0].fade.running);

  // Second: the animation starts; busy while the 1000 ms fade runs.
  EXPECT_TRUE(title->HandleAdvance());
  EXPECT_TRUE(title->exitAnim.exitAnimation);
  const int busy = RunUntilIdle(100);
  EXPECT_GE(busy, 9);
  EXPECT_LE(busy, 11);
  // Finished: not busy, although the flag stays until the block is left.
  EXPECT_FALSE(title->HandleAdvance());
  EXPECT_TRUE(title->exitAnim.exitAnimation);
}

// The same through the frames: a click completes the text, the next starts
// the animation, and the block is left by itself once the fade is over.
TEST_F(Exit, ClicksDriveItThroughTheFrames) {
  ASSERT_TRUE(Start(Block("\tmsg Hello there, reader\n\t[o] 0 0 chara01.png 1000\n") + Block("\tmsg Next\n")));
  MoveCursor(400, 300);
  Frame();
  auto click = [this] {
    Down(VK_LBUTTON);
    Frame();
    Up(VK_LBUTTON);
    Frame();
  };
  click();
  EXPECT_FALSE(TextStillAppearing());
  EXPECT_FALSE(title->exitAnim.exitAnimation);
  click();
  EXPECT_TRUE(title->exitAnim.exitAnimation);
  Frames(8, 100);
  EXPECT_EQ(title->currentBlock, 0);
  // 800 ms into the fade: alpha 51, give or take the float rounding.
  EXPECT_NEAR(static_cast<int>(Image(0).diffuse[0] >> 24), 51, 1);
  Frames(4, 100);
  EXPECT_EQ(title->currentBlock, 1);
  EXPECT_FALSE(title->exitAnim.exitAnimation);
}

// A block whose next is -4 has its text completed as it is entered, runs
// its animation on the following frames and leaves by itself.
TEST_F(Exit, BlockThatLeavesByItself) {
  ASSERT_TRUE(Start(Block("\tmsg First\n") +
                    "{-4 1 0 -1 -1 -1 0\n\tmsg Passing through\n\t[o] 0 0 chara01.png 500\n}\n" +
                    Block("\tmsg Last\n")));
  title->AdvanceToNextBlock(FloatPoint{0, 0});
  ASSERT_EQ(title->currentBlock, 1);
  EXPECT_FALSE(TextStillAppearing());
  EXPECT_FALSE(title->exitAnim.exitAnimation);
  Frame();
  EXPECT_TRUE(title->exitAnim.exitAnimation);
  Frames(4, 100);
  EXPECT_EQ(title->currentBlock, 1);
  Frames(3, 100);
  EXPECT_EQ(title->currentBlock, 2);
}

TEST_F(Exit, ButtonTransitionStartsAtOnceEvenWithTheBlockFlagOff) {
  ASSERT_TRUE(Start(Block("\tmsg Still appearing when the button is pressed\n\t[o] 0 0 chara01.png 1000\n", false)));
  ASSERT_TRUE(TextStillAppearing());
  title->buttons.buttonTransition = true;
  EXPECT_TRUE(title->HandleAdvance());
  EXPECT_TRUE(title->exitAnim.exitAnimation);
  EXPECT_TRUE(TextStillAppearing());
  EXPECT_TRUE(B().images[0].fade.running);
}

// Each of these leaves on the advance that finds the text complete.
TEST_F(Exit, NothingStartsWhenNoAnimationIsDue) {
  struct Case {
    const char* name;
    std::string script;
    bool noFade;
  };
  const std::string animated = "\tmsg Some text\n\t[o] 0 0 chara01.png 1000\n\t[d] 0 0 cutin.png\n";
  const Case cases[] = {
      {"no-fade mode", Block(animated), true},
      {"transition flag off", Block(animated, false), false},
      {"nothing to animate",
       Block("\tmsg Some text\n\timg 0 0 bg01.png\n\tsnd bgm01.xwma 1 0 -1\n\tsnd se01.xwma 0 3 1\n"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Start(c.script));
    title->modes.noFadeMode = c.noFade;
    plat::d3d9::TraceDraws(true);
    EXPECT_TRUE(title->HandleAdvance());
    EXPECT_FALSE(title->HandleAdvance());
    EXPECT_FALSE(title->exitAnim.exitAnimation);
    EXPECT_TRUE(SnapshotDraws(plat::d3d9::TakeDrawTrace()).empty());
    plat::d3d9::TraceDraws(false);
    for (const QuadCmd& q : B().images) EXPECT_FALSE(q.fade.running);
    EXPECT_TRUE(title->exitAnim.transitionFade.done);
  }
}

TEST_F(Exit, FadingImagesRunTheirAlphaOverTheirTime) {
  // "[o]" without a time takes the configured transition time.
  ASSERT_TRUE(Start(Block("\t[o] 0 0 chara01.png\n\t[i] 400 0 chara02.png 1000\n"),
                    ConfigWith(titletest::kTransitionMs, "1000")));
  EXPECT_EQ(Image(1).diffuse[0], 0x00FFFFFFu);
  EXPECT_TRUE(title->HandleAdvance());
  EXPECT_EQ(B().images[0].fade.duration, 1000u);
  struct Step {
    DWORD wait;
    D3DCOLOR out, in;
  };
  const Step steps[] = {{0, 0xFFFFFFFFu, 0x00FFFFFFu}, {500, 0x7FFFFFFFu, 0x7FFFFFFFu}, {500, 0x00FFFFFFu, 0xFFFFFFFFu}};
  for (const Step& s : steps) {
    Wait(s.wait);
    title->UpdateTweens();
    for (int corner = 0; corner < 4; ++corner) {
      EXPECT_EQ(Image(0).diffuse[corner], s.out) << s.wait;
      EXPECT_EQ(Image(1).diffuse[corner], s.in) << s.wait;
    }
  }
  EXPECT_FALSE(title->HandleAdvance());
}

// Two images named by interleaved lines: each finds its own moves by their
// place among the lines naming it; moves and colours play one after another.
TEST_F(Exit, NamedImagesMoveAndChangeColourInSequence) {
  ASSERT_TRUE(Start(Block("\tsid 10 20 chara01.png A\n"
                          "\tsid 300 300 chara02.png B\n"
                          "\t<t> A 110 20 1000\n"
                          "\t<t> B 0 0 1000\n"
                          "\t<t> A 110 120 1000\n"
                          "\t<c> A 80FF0000 1000\n"
                          "\t<c> A FF0000FF 1000\n")));
  EXPECT_TRUE(title->HandleAdvance());
  EXPECT_EQ(B().images[0].moves.size(), 2u);
  EXPECT_EQ(B().images[0].colourTweens.size(), 2u);
  EXPECT_EQ(B().images[1].moves.size(), 1u);
  EXPECT_TRUE(B().images[1].colourTweens.empty());

  struct Step {
    DWORD wait;
    float ax, ay, bx, by;
    D3DCOLOR colour, mask;  // of image A, compared under the mask
  };
  const Step steps[] = {
      {0, 10, 20, 300, 300, 0xFFFFFFFFu, 0xFFFFFFFFu},
      // Halves round away from zero: 127.5 gives 0x80.
      {500, 60, 20, 150, 150, 0x00FF8080u, 0x00FFFFFFu},
      // 128 / 255 of alpha comes back as exactly 0x80.
      {500, 110, 20, 0, 0, 0x80FF0000u, 0xFFFFFFFFu},
      {500, 110, 70, 0, 0, 0x00800080u, 0x00FFFFFFu},
      {500, 110, 120, 0, 0, 0xFF0000FFu, 0xFFFFFFFFu},
      {500, 110, 120, 0, 0, 0xFF0000FFu, 0xFFFFFFFFu},
  };
  DWORD t = 0;
  for (const Step& s : steps) {
    t += s.wait;
    SCOPED_TRACE(t);
    Wait(s.wait);
    title->UpdateTweens();
    EXPECT_FLOAT_EQ(Image(0).position[0], s.ax);
    EXPECT_FLOAT_EQ(Image(0).position[1], s.ay);
    EXPECT_FLOAT_EQ(Image(1).position[0], s.bx);
    EXPECT_FLOAT_EQ(Image(1).position[1], s.by);
    EXPECT_EQ(Image(0).diffuse[0] & s.mask, s.colour);
    EXPECT_EQ(Image(0).diffuse[3] & s.mask, s.colour);
    EXPECT_EQ(Image(1).diffuse[0], 0xFFFFFFFFu);
  }
  EXPECT_FALSE(title->HandleAdvance());
}

TEST_F(Exit, NamedImageWithoutLinesIsBusyOnlyOnTheStartingCall) {
  ASSERT_TRUE(Start(Block("\tsid 0 0 chara01.png lonely\n")));
  EXPECT_TRUE(title->HandleAdvance());
  EXPECT_TRUE(title->exitAnim.exitAnimation);
  EXPECT_FALSE(title->HandleAdvance());
}

// Channel 0 fades out from its setting, channel 2 starts its sound and fades
// it in, the sound carried on channel 1 fades out with its channel, and the
// plain channel-0 sound is left alone.
TEST_F(Exit, SoundChannelsFade) {
  const std::string script = Block("\tsnd bgm02.xwma 1 1 -1\n") +
                             Block("\tsnd voice01.xwma 0 0 -1\n"
                                   "\tsnd bgm01.xwma 1 0 1 1000\n"
                                   "\tsnd se01.xwma 0 2 0 1000\n"
                                   "\tsnd -1 1 1 1 1000\n");
  for (bool focused : {true, false}) {
    SCOPED_TRACE(focused ? "active window" : "inactive window");
    Focus(true);
    for (const wchar_t* n : {L"bgm01.xwma", L"bgm02.xwma", L"voice01.xwma", L"se01.xwma"}) UnloadSound(n);
    ASSERT_TRUE(Start(script));
    title->channelVolume[0] = 0.8f;
    title->channelVolume[1] = 0.6f;
    title->channelVolume[2] = 1.0f;
    title->AdvanceToNextBlock(FloatPoint{0, 0});
    ASSERT_EQ(title->currentBlock, 1);
    ASSERT_EQ(title->carriedSound[1], L"bgm02.xwma");
    ASSERT_EQ(title->carriedSoundMode[1], 1);
    if (!focused) Focus(false);

    RecordSounds();
    EXPECT_TRUE(title->HandleAdvance());
    std::vector<std::string> started;
    for (const std::string& line : soundLog) {
      if (line.rfind("StartSound", 0) == 0 || line.rfind("PauseSound", 0) == 0) started.push_back(line);
    }
    std::vector<std::string> expected = {"StartSound se01.xwma"};
    if (!focused) expected.push_back("PauseSound se01.xwma");
    // The carrying record names no sound: its start finds nothing.
    EXPECT_EQ(started, expected);

    const std::vector<std::vector<std::string>> volumes = {
        {"SetSoundVolume bgm01.xwma 0.80", "SetSoundVolume se01.xwma 0.00", "SetSoundVolume bgm02.xwma 0.60"},
        {"SetSoundVolume bgm01.xwma 0.40", "SetSoundVolume se01.xwma 0.50", "SetSoundVolume bgm02.xwma 0.30"},
        {"SetSoundVolume bgm01.xwma 0.00", "SetSoundVolume se01.xwma 1.00", "SetSoundVolume bgm02.xwma 0.00"},
    };
    for (std::size_t i = 0; i < volumes.size(); ++i) {
      if (i) Wait(500);
      soundLog.clear();
      title->UpdateTweens();
      EXPECT_EQ(soundLog, volumes[i]) << i;
    }
    EXPECT_FALSE(title->HandleAdvance());
    SetSoundCommandObserver(nullptr);
  }
  Focus(true);
}

// A channel fade alone holds the advance for its time; a fade-in starts its
// sound on any channel but animates only channels 0 to 2; other modes do
// nothing.
TEST_F(Exit, SoundFadesHoldTheAdvance) {
  struct Case {
    const char* name;
    std::string lines;
    bool animates;
    std::vector<std::string> commands;  // StartSound and PauseSound only
  };
  const Case cases[] = {
      {"fade-out on channel 0", "\tsnd bgm01.xwma 1 0 1 500\n", true, {}},
      {"fade-in on channel 1", "\tsnd se01.xwma 0 1 0 500\n", true, {"StartSound se01.xwma"}},
      {"fade-in on channel 3", "\tsnd se01.xwma 0 3 0 500\n", false, {"StartSound se01.xwma"}},
      {"mode 2 on channel 0", "\tsnd se01.xwma 0 0 2 500\n", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Start(Block(c.lines)));
    RecordSounds();
    EXPECT_EQ(title->HandleAdvance(), c.animates);
    EXPECT_EQ(title->exitAnim.exitAnimation, c.animates);
    std::vector<std::string> commands;
    for (const std::string& line : soundLog) {
      if (line.rfind("StartSound", 0) == 0 || line.rfind("PauseSound", 0) == 0) commands.push_back(line);
    }
    EXPECT_EQ(commands, c.commands);
    SetSoundCommandObserver(nullptr);
    if (c.animates) {
      const int busy = RunUntilIdle(100);
      EXPECT_GE(busy, 4);
      EXPECT_LE(busy, 6);
    }
  }
}

// Only the first effect whose overlay is idle starts; the others stay idle.
TEST_F(Exit, FirstEffectOnly) {
  struct Case {
    const char* name;
    std::string lines;
    int kind;  // the overlay that starts
    float from[4], to[4];
    DWORD ms;
  };
  const Case cases[] = {
      {"eff then efp", "\teff FF000000 800\n\tefp FF000000 0.5 1.0 600\n", kEffectFade, {1, 0, 0, 0}, {0, 0, 0, 0}, 800},
      {"efp then eff", "\tefp FF000000 0.5 1.0 600\n\teff FF000000 800\n", kEffectPeephole, {0, 0, 0, 0},
       {0.5f, 0, 0, 0}, 600},
      {"transparent eff", "\teff 00000000 800\n", kEffectFade, {0, 0, 0, 0}, {1, 0, 0, 0}, 800},
      {"coloured eff", "\teff 40112233 800\n", kEffectFade, {0x40 / 255.f, 0x11 / 255.f, 0x22 / 255.f, 0x33 / 255.f},
       {0xBF / 255.f, 0x11 / 255.f, 0x22 / 255.f, 0x33 / 255.f}, 800},
      {"efc then eff", "\timg 0 0 bg01.png\n\tefc 80FFFFFF -800 0 0 10 500\n\teff FF000000 800\n", kEffectCutIn,
       {-800, 0, 0, 0}, {0, 10, 0, 0}, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Start(Block(c.lines)));
    EXPECT_TRUE(title->HandleAdvance());
    const Tween* started = nullptr;
    for (const auto& f : B().fades) {
      if (c.kind == kEffectFade && !started) {
        EXPECT_FALSE(f->done);
        started = &f->fade;
      } else {
        EXPECT_TRUE(f->done);
        EXPECT_FALSE(f->fade.running);
      }
    }
    for (const auto& p : B().peepholes) {
      if (c.kind == kEffectPeephole && !started) {
        EXPECT_FALSE(p->done);
        started = &p->iris;
      } else {
        EXPECT_TRUE(p->done);
      }
    }
    for (const auto& k : B().cutIns) {
      if (c.kind == kEffectCutIn && !started) {
        EXPECT_FALSE(k->done);
        started = &k->slide;
      } else {
        EXPECT_TRUE(k->done);
      }
    }
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->duration, c.ms);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(started->from[i], c.from[i]) << i;
      EXPECT_FLOAT_EQ(started->to[i], c.to[i]) << i;
    }
    // Busy while the overlay runs; the idle one never starts.
    const int busy = RunUntilIdle(100);
    EXPECT_GE(busy, static_cast<int>(c.ms / 100) - 1);
    EXPECT_LE(busy, static_cast<int>(c.ms / 100) + 1);
    if (c.kind != kEffectFade) {
      for (const auto& f : B().fades) EXPECT_FALSE(f->fade.running);
    }
  }
}

// What the snapshot holds: the first image, the layered images (after the
// first, before the message window) below each position image, and the
// position images; drawn into the default render target.
TEST_F(Exit, SnapshotComposition) {
  struct Case {
    const char* name;
    std::string lines;
    std::vector<std::wstring> drawn;
    std::vector<std::pair<float, float>> layers;
  };
  const std::string three = "\timg 0 0 bg01.png\n\timg 100 0 chara01.png\n\timg 300 0 chara02.png\n";
  const Case cases[] = {
      {"position image at the second layered image", three + "\t[d] 300 0 cutin.png\n",
       {L"bg01.png", L"chara01.png", L"cutin.png"}, {{300, 0}}},
      {"position image at the first layered image", three + "\t[d] 100 0 cutin.png\n",
       {L"bg01.png", L"cutin.png"}, {{100, 0}}},
      {"as many position images as layered images", three + "\t[d] 300 0 cutin.png\n\t[d] 500 40 btn_auto1.png\n",
       {L"bg01.png", L"cutin.png", L"btn_auto1.png"}, {{300, 0}, {500, 40}}},
      {"the message window ends the walk",
       three + "\timg 20 420 window.png\n\timg 0 100 choiceA1.png\n\t[d] 600 0 cutin.png\n",
       {L"bg01.png", L"chara01.png", L"chara02.png", L"cutin.png"}, {{600, 0}}},
      // The window image first: no layers, so nothing lies below the
      // position image.
      {"the message window as the first image",
       "\timg 20 420 window.png\n\timg 100 0 chara01.png\n\timg 300 0 chara02.png\n\t[d] 600 0 cutin.png\n",
       {L"window.png", L"cutin.png"}, {{600, 0}}},
      {"no images", "\t[d] 100 20 cutin.png\n", {L"cutin.png"}, {{100, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Start(Block(c.lines)));
    plat::d3d9::TraceDraws(true);
    EXPECT_TRUE(title->HandleAdvance());
    EXPECT_EQ(SnapshotDraws(plat::d3d9::TakeDrawTrace()), Textures(c.drawn));
    std::vector<std::pair<float, float>> layers;
    for (const FloatPoint& p : title->exitAnim.layerPoints) layers.emplace_back(p.x, p.y);
    EXPECT_EQ(layers, c.layers);
    EXPECT_TRUE(title->exitAnim.exitAnimation);

    // The snapshot fades in from transparent white over the transition time.
    const CFade& fade = title->exitAnim.transitionFade;
    EXPECT_FALSE(fade.done);
    EXPECT_EQ(fade.fade.duration, 500u);
    const float from[4] = {0, 1, 1, 1}, to[4] = {1, 1, 1, 1};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(fade.fade.from[i], from[i]);
      EXPECT_EQ(fade.fade.to[i], to[i]);
    }
    EXPECT_EQ(fade.quad.diffuse[0], 0x00FFFFFFu);

    // The frame draws into the back buffer again, and the advance waits
    // for the fade.
    Frame();
    for (const auto& r : plat::d3d9::TakeDrawTrace()) EXPECT_EQ(r.targetTexture, nullptr);
    plat::d3d9::TraceDraws(false);
    const int busy = RunUntilIdle(50);
    EXPECT_GE(busy, 8);
    EXPECT_LE(busy, 11);
  }
}

// The cut-in slides the first image alone: it is drawn into the render
// target again after the snapshot.
TEST_F(Exit, CutInRendersTheFirstImageAgain) {
  ASSERT_TRUE(Start(Block("\timg 0 0 bg01.png\n\timg 100 0 chara01.png\n\t[d] 100 0 cutin.png\n"
                          "\tefc FFFFFFFF -800 0 0 0 500\n")));
  plat::d3d9::TraceDraws(true);
  EXPECT_TRUE(title->HandleAdvance());
  EXPECT_EQ(SnapshotDraws(plat::d3d9::TakeDrawTrace()), Textures({L"bg01.png", L"cutin.png", L"bg01.png"}));
  plat::d3d9::TraceDraws(false);
  EXPECT_FALSE(B().cutIns.at(0)->done);
  EXPECT_EQ(B().cutIns.at(0)->quad.textureName, L"DefaultRenderTargetTex");
}

// A missing render target leaves the target alone: the draws land in the
// back buffer and the fade still runs.
TEST_F(Exit, WithoutTheRenderTargetTheFadeStillRuns) {
  ASSERT_TRUE(Start(Block("\timg 0 0 bg01.png\n\t[d] 100 0 cutin.png\n")));
  CDevice& d = GetGame().device;
  ComTable<IDirect3DTexture9>::node_type kept;
  CDeviceTestAccess::EditTextures(d, [&](auto& textures) { kept = textures.extract(L"DefaultRenderTargetTex"); });
  ASSERT_FALSE(kept.empty());
  plat::d3d9::TraceDraws(true);
  EXPECT_TRUE(title->HandleAdvance());
  const auto trace = plat::d3d9::TakeDrawTrace();
  plat::d3d9::TraceDraws(false);
  CDeviceTestAccess::EditTextures(d, [&](auto& textures) { textures.insert(std::move(kept)); });
  ASSERT_EQ(trace.size(), 2u);
  for (const auto& r : trace) EXPECT_EQ(r.targetTexture, nullptr);
  EXPECT_FALSE(title->exitAnim.transitionFade.done);
  EXPECT_GE(RunUntilIdle(100), 4);
}

}  // namespace
