// Screen quads of the demo game: the plain picture and the screen filters.
//
// Vertex: clip-space position (z 0), diffuse (tint and alpha), specular
// (colour added by the options panel), the picture's texture coordinates
// and the stage-1 texture's.
//
// Constants, as the quad sets them:
//   c27, c28  two groups of four multipliers (c28.rgb: the panel's Mod R/G/B)
//   c29.xy    used width and height of the picture, in texels
//   c30.x     contrast (1 neutral)
//   c31.x     saturation (1 neutral)
// Samplers: s0 the picture, s1 and s2 the two extra textures of the
// display settings (opaque black when none is set).

float4 g_multiplyB  : register(c27);
float4 g_multiplyA  : register(c28);
float4 g_pictureSize : register(c29);
float4 g_contrast   : register(c30);
float4 g_saturation : register(c31);

sampler2D g_picture : register(s0);
sampler2D g_layer1  : register(s1);
sampler2D g_layer2  : register(s2);

static const float3 kLuma = float3(0.299, 0.587, 0.114);

struct VS_INPUT
{
    float3 pos      : POSITION;
    float4 diffuse  : COLOR0;
    float4 specular : COLOR1;
    float2 uv       : TEXCOORD0;
    float2 uv1      : TEXCOORD1;
};

struct VS_OUTPUT
{
    float4 pos      : POSITION;
    float4 diffuse  : COLOR0;
    float4 specular : COLOR1;
    float2 uv       : TEXCOORD0;
    float2 uv1      : TEXCOORD1;
};

struct PS_INPUT
{
    float4 diffuse  : COLOR0;
    float4 specular : COLOR1;
    float2 uv       : TEXCOORD0;
    float2 uv1      : TEXCOORD1;
};

VS_OUTPUT VS(VS_INPUT i)
{
    VS_OUTPUT o;
    o.pos = float4(i.pos, 1.0);
    o.diffuse = i.diffuse;
    o.specular = i.specular;
    o.uv = i.uv;
    o.uv1 = i.uv1;
    return o;
}

// One texel of the picture in texture-coordinate units.
float2 Texel()
{
    return 1.0 / max(g_pictureSize.xy, float2(1.0, 1.0));
}

float4 Picture(float2 uv)
{
    return tex2D(g_picture, uv);
}

// What every filter ends with: contrast about mid grey, saturation about
// the pixel's luminance, the two multiplier groups, the tint's alpha and
// the added colour.
float4 Finish(float3 rgb, float alpha, PS_INPUT i)
{
    rgb = (rgb - 0.5) * g_contrast.x + 0.5;
    float luma = dot(rgb, kLuma);
    rgb = lerp(float3(luma, luma, luma), rgb, g_saturation.x);
    float4 c = float4(rgb, alpha) * g_multiplyA * g_multiplyB;
    c.rgb += i.specular.rgb;
    return saturate(c);
}

float4 Tinted(float2 uv, PS_INPUT i)
{
    return Picture(uv) * i.diffuse;
}

float4 PS(PS_INPUT i) : COLOR0
{
    float4 c = Tinted(i.uv, i);
    return Finish(c.rgb, c.a, i);
}

float4 PS_NEGA(PS_INPUT i) : COLOR0
{
    float4 c = Tinted(i.uv, i);
    return Finish(1.0 - c.rgb, c.a, i);
}

float4 PS_MONO(PS_INPUT i) : COLOR0
{
    float4 c = Tinted(i.uv, i);
    float luma = dot(c.rgb, kLuma);
    return Finish(float3(luma, luma, luma), c.a, i);
}

float4 PS_SEPIA(PS_INPUT i) : COLOR0
{
    float4 c = Tinted(i.uv, i);
    float luma = dot(c.rgb, kLuma);
    return Finish(saturate(luma * float3(1.07, 0.74, 0.43)), c.a, i);
}

// Five-tap binomial kernel (1 4 6 4 1) / 16 along one direction.
float4 Blur5(float2 uv, float2 step)
{
    return (Picture(uv - 2.0 * step) + 4.0 * Picture(uv - step) + 6.0 * Picture(uv) +
            4.0 * Picture(uv + step) + Picture(uv + 2.0 * step)) / 16.0;
}

float4 PS_BLURH(PS_INPUT i) : COLOR0
{
    float4 c = Blur5(i.uv, float2(Texel().x, 0.0)) * i.diffuse;
    return Finish(c.rgb, c.a, i);
}

float4 PS_BLURV(PS_INPUT i) : COLOR0
{
    float4 c = Blur5(i.uv, float2(0.0, Texel().y)) * i.diffuse;
    return Finish(c.rgb, c.a, i);
}

// Three-by-three binomial kernel (1 2 1)^2 / 16.
float4 PS_BLUR(PS_INPUT i) : COLOR0
{
    float2 t = Texel();
    float4 sum = 4.0 * Picture(i.uv);
    sum += 2.0 * (Picture(i.uv + float2(t.x, 0.0)) + Picture(i.uv - float2(t.x, 0.0)) +
                  Picture(i.uv + float2(0.0, t.y)) + Picture(i.uv - float2(0.0, t.y)));
    sum += Picture(i.uv + t) + Picture(i.uv - t) + Picture(i.uv + float2(t.x, -t.y)) +
           Picture(i.uv + float2(-t.x, t.y));
    float4 c = sum / 16.0 * i.diffuse;
    return Finish(c.rgb, c.a, i);
}

// Brighter: the picture screened with itself; black and white stay.
float4 PS_BRIGHT(PS_INPUT i) : COLOR0
{
    float4 c = Tinted(i.uv, i);
    return Finish(1.0 - (1.0 - c.rgb) * (1.0 - c.rgb), c.a, i);
}

// Tone mapping: exposure 2, then x / (1 + x), rescaled so that white stays
// white; shadows lift and highlights compress.
float4 PS_TONEMAP(PS_INPUT i) : COLOR0
{
    float4 c = Tinted(i.uv, i);
    float3 x = c.rgb * 2.0;
    return Finish(x / (1.0 + x) * 1.5, c.a, i);
}

// Sobel gradient of each channel.
float3 Gradient(float2 uv)
{
    float2 t = Texel();
    float3 tl = Picture(uv + float2(-t.x, -t.y)).rgb;
    float3 tc = Picture(uv + float2(0.0, -t.y)).rgb;
    float3 tr = Picture(uv + float2(t.x, -t.y)).rgb;
    float3 ml = Picture(uv + float2(-t.x, 0.0)).rgb;
    float3 mr = Picture(uv + float2(t.x, 0.0)).rgb;
    float3 bl = Picture(uv + float2(-t.x, t.y)).rgb;
    float3 bc = Picture(uv + float2(0.0, t.y)).rgb;
    float3 br = Picture(uv + float2(t.x, t.y)).rgb;
    float3 gx = (tr + 2.0 * mr + br) - (tl + 2.0 * ml + bl);
    float3 gy = (bl + 2.0 * bc + br) - (tl + 2.0 * tc + tr);
    return sqrt(gx * gx + gy * gy);
}

// Colour edges: each channel's edges, bright on black.
float4 PS_EDGEC(PS_INPUT i) : COLOR0
{
    float alpha = Picture(i.uv).a * i.diffuse.a;
    return Finish(saturate(Gradient(i.uv)) * i.diffuse.rgb, alpha, i);
}

// Drawn edges: dark outlines of the luminance edges on white.
float4 PS_EDGEN(PS_INPUT i) : COLOR0
{
    float alpha = Picture(i.uv).a * i.diffuse.a;
    float edge = saturate(dot(Gradient(i.uv), kLuma));
    float ink = 1.0 - edge;
    return Finish(float3(ink, ink, ink) * i.diffuse.rgb, alpha, i);
}

// The first extra texture laid over the picture by its own alpha.
float4 PS_COMBINEC(PS_INPUT i) : COLOR0
{
    float4 c = Tinted(i.uv, i);
    float4 layer = tex2D(g_layer1, i.uv1);
    return Finish(lerp(c.rgb, layer.rgb, layer.a), c.a, i);
}

// Dissolve: the picture gives way to the first extra texture where the
// second one (a mask, red channel) is bright.
float4 PS_COMBINED(PS_INPUT i) : COLOR0
{
    float4 c = Tinted(i.uv, i);
    float3 layer = tex2D(g_layer1, i.uv1).rgb;
    float mask = tex2D(g_layer2, i.uv1).r;
    return Finish(lerp(c.rgb, layer, mask), c.a, i);
}
