// Untextured primitives of the demo game (lines and filled shapes). The
// vertex is the quad's: clip-space position, diffuse, specular and two
// texture-coordinate pairs, of which a primitive uses none.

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
};

VS_OUTPUT VS(VS_INPUT i)
{
    VS_OUTPUT o;
    o.pos = float4(i.pos, 1.0);
    o.diffuse = i.diffuse;
    o.specular = i.specular;
    return o;
}

// The diffuse colour with the specular colour added.
float4 PS(float4 diffuse : COLOR0, float4 specular : COLOR1) : COLOR0
{
    return saturate(float4(diffuse.rgb + specular.rgb, diffuse.a));
}
