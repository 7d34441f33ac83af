// Meshes of the demo game (compiled with the device and kept; the demo
// draws no meshes yet).
//
// Constants: c0-c3 world-view-projection, c4-c7 world (both column-major,
// row vectors: mul(position, matrix)), c8.xyz direction towards the light
// in world space, c9 light colour, c10 ambient colour.

float4x4 g_worldViewProj : register(c0);
float4x4 g_world         : register(c4);
float4   g_lightDir      : register(c8);
float4   g_lightColor    : register(c9);
float4   g_ambient       : register(c10);

sampler2D g_diffuseMap : register(s0);

struct VS_INPUT
{
    float3 pos     : POSITION;
    float3 normal  : NORMAL;
    float2 uv      : TEXCOORD0;
    float4 tangent : TANGENT;
    float4 bones   : BLENDINDICES;
    float4 weights : BLENDWEIGHT;
};

struct VS_OUTPUT
{
    float4 pos      : POSITION;
    float2 uv       : TEXCOORD0;
    float3 normal   : TEXCOORD1;
    float3 worldPos : TEXCOORD2;
};

VS_OUTPUT VS(VS_INPUT i)
{
    VS_OUTPUT o;
    float4 p = float4(i.pos, 1.0);
    o.pos = mul(p, g_worldViewProj);
    o.worldPos = mul(p, g_world).xyz;
    o.normal = mul(float4(i.normal, 0.0), g_world).xyz;
    o.uv = i.uv;
    return o;
}

float3 Lambert(float3 normal)
{
    float3 n = normalize(normal);
    return g_ambient.rgb + g_lightColor.rgb * saturate(dot(n, normalize(g_lightDir.xyz)));
}

// Shader model 2: diffuse lighting per pixel.
float4 PS(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1) : COLOR0
{
    float4 c = tex2D(g_diffuseMap, uv);
    return float4(c.rgb * Lambert(normal), c.a);
}

// Shader model 3: two-sided, the back faces lit from behind.
float4 PS_V3(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float face : VFACE) : COLOR0
{
    float4 c = tex2D(g_diffuseMap, uv);
    float3 n = face < 0.0 ? -normal : normal;
    return float4(c.rgb * Lambert(n), c.a);
}

// World position as a colour, one unit per channel period.
float4 PS_POS(float3 worldPos : TEXCOORD2) : COLOR0
{
    return float4(frac(worldPos), 1.0);
}

// Normal as a colour: each component from -1..1 to 0..1.
float4 PS_NORMAL(float3 normal : TEXCOORD1) : COLOR0
{
    return float4(normalize(normal) * 0.5 + 0.5, 1.0);
}
