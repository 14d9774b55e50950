// The effect layer over GLSL: the effect file reader, parameters and their
// values, techniques and passes on a recording device, shared parameters in
// a pool, and the project's effect files.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pl/gfx/device.h"
#include "pl/gfx/effect.h"
#include "pl/gfx/image.h"
#include "pl/gfx/recording.h"
#include "effect_test_support.h"

using namespace pl::gfx;
using effect_test::MakeEffect;

namespace {

// The tests below depend on this text in detail: the number and order of the parameters, their
// defaults, the order of the states in P0, and which parameters each GLSL stage reads. A change
// here needs the same change in the expected tables. The stray braces in the GLSL comment are
// deliberate: the reader has to find the end of the block without counting them.
const char* kSmall = R"(effect 1;
// Parameters of every kind.
float4x4 mWorldViewProj : WORLDVIEWPROJECTION;
float4 v4Color = {0.5, 0.25, 1, 1};
float3 v3Dirs[4];
bool bFlags[4] = {true, false, true, false};
int iCount = 3;
float fScale = 2;
shared float4 g_v4Ambient = {0.1, 0.2, 0.3, 1.0};
string sName = "small";
texture2D DiffuseTexture < string UIName = "Diffuse"; int Slot = 0; >;
sampler2D DiffuseSampler = sampler_state {
  Texture = <DiffuseTexture>;
  MinFilter = Linear; MagFilter = Point; AddressU = Clamp;
};

technique First < string RequiredVertexElements = "position texcoord0"; > {
  pass P0 < string RequiredVertexElements = "position"; > {
    VertexShader = VS_Main;
    PixelShader = compile ps_3_0 PS_Main();
    CullMode = None;
    ZEnable = false;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    ColorWriteEnable = Red | Green | Blue;
    DepthBias = 0.5;
  }
  pass P1 { VertexShader = VS_Main; PixelShader = PS_Main; AlphaBlendEnable = true; }
}
technique Second { pass { VertexShader = VS_Main; PixelShader = null; } }

glsl vertex {
in vec3 POSITION;
in vec2 TEXCOORD0;
out vec2 vUv;
void VS_Main() {
  gl_Position = vec4(POSITION * v3Dirs[1] * fScale, 1.0) * mWorldViewProj;  /* braces in comments } { */
  vUv = TEXCOORD0;
}
}
glsl pixel {
in vec2 vUv;
void PS_Main() { pl_FragColor = texture(DiffuseSampler, vUv) * v4Color + g_v4Ambient * float(bFlags[2]) * float(iCount); }
}
)";

// Each test starts from a new recording device and a new effect made from kSmall, so the
// parameters hold their defaults. The device keeps a list of the calls made on it, which the pass
// tests compare.
class EffectLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParams pp;
    pp.backBufferWidth = 16;
    pp.backBufferHeight = 16;
    ASSERT_EQ(kOk, CreateRecordingDevice(pp, &device_));
    std::string error;
    ASSERT_EQ(kOk, MakeEffect(device_, kSmall, &effect_, nullptr, &error)) << error;
  }
  void TearDown() override {
    SafeRelease(effect_);
    SafeRelease(device_);
  }
  // The 0 asks for a top-level parameter. An unknown name gives handle 0, which the setters
  // refuse.
  FxHandle P(const char* name) { return effect_->GetParameterByName(0, name); }

  IDevice* device_ = nullptr;
  IEffect* effect_ = nullptr;
};

// ---------------------------------------------------------------- reader
TEST(EffectFile, MalformedFilesAreRefusedWithTheLine) {
  // The least that makes a valid file after the header: a technique with one pass and the vertex
  // function it names. It serves the duplicate technique case and the accepted file at the end.
  const std::string body = "\ntechnique T { pass { VertexShader = V; } }\nglsl vertex { void V() {} }\n";
  // message is looked for inside the reported text, so a case fixes the part that matters, with
  // the line number in some, and leaves the words around it free.
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"no header", "float x;", "line 1: the file must begin"},
      {"wrong version", "effect 2;", "unsupported effect format version"},
      {"unknown type", "effect 1;\nfloat5 x;", "line 2: unknown type 'float5'"},
      {"value count", "effect 1;\nfloat4 x = {1, 2};", "takes 4 values, 2 given"},
      {"array size 0", "effect 1;\nfloat x[0];", "array size"},
      {"array too big", "effect 1;\nfloat x[100000];", "array size"},
      {"duplicate", "effect 1;\nfloat x;\nint x;", "line 3: parameter 'x' given twice"},
      {"reserved prefix", "effect 1;\nfloat gl_x;", "may not begin with"},
      {"texture value", "effect 1;\ntexture t = 1;", "takes no value"},
      {"sampler to non-texture", "effect 1;\nfloat f;\nsampler2D s = sampler_state { Texture = <f>; };",
       "is not a texture parameter"},
      {"unknown sampler state", "effect 1;\ntexture t;\nsampler2D s = sampler_state { Colour = 1; };",
       "unknown sampler state"},
      {"unknown render state", "effect 1;\ntechnique T { pass { Lightness = 1; } }", "unknown render state"},
      {"unknown state value", "effect 1;\ntechnique T { pass { CullMode = Sideways; } }", "unknown value 'Sideways'"},
      {"empty technique", "effect 1;\ntechnique T { }", "has no pass"},
      {"missing entry point", "effect 1;\ntechnique T { pass { PixelShader = P; } }", "'P' is not defined"},
      {"entry in the wrong stage", "effect 1;\ntechnique T { pass { PixelShader = V; } }\nglsl vertex { void V() {} }",
       "'V' is not defined"},
      {"uniform in code", "effect 1;\nglsl common { uniform float u; }", "declares a uniform"},
      {"open comment", "effect 1;\n/* never closed", "comment not closed"},
      {"open string", "effect 1;\nstring s = \"abc", "string not closed"},
      {"open block", "effect 1;\nglsl pixel { void P() {", "GLSL block not closed"},
      {"duplicate technique", "effect 1;" + body + "technique T { pass { } }", "technique 'T' given twice"},
      {"duplicate annotation", "effect 1;\nfloat x < int a = 1; int a = 2; >;", "annotation 'a' given twice"},
      {"texture annotation", "effect 1;\nfloat x < texture a = 1; >;", "numbers and strings only"},
      {"bad number", "effect 1;\nfloat x = 1.2.3;", "bad number"},
      {"missing semicolon", "effect 1;\nfloat x\nfloat y;", "';' expected"},
      {"nested too deep", "effect 1;\nfloat x = {{{{{{{{{{1}}}}}}}}}};", "nested too deeply"},
  };
  // The check runs on the text alone and needs no device. If no message comes back, m is empty and
  // the search fails, so a refusal without an explanation fails the test too.
  for (const Case& c : cases) {
    IBlob* errors = nullptr;
    EXPECT_EQ(kErrInvalidData, CheckEffectFile(c.text.data(), c.text.size(), &errors)) << c.what;
    std::string m = effect_test::Message(errors);
    EXPECT_NE(std::string::npos, m.find(c.message)) << c.what << ": " << m;
  }
  std::string good = "effect 1;" + body;
  // The error output is optional: a null pointer is accepted here and in the loop below.
  EXPECT_EQ(kOk, CheckEffectFile(good.data(), good.size(), nullptr));
  // Every prefix of a valid file is refused cleanly or accepted, never read past.
  std::string small = kSmall;
  // Goes up in steps of 7 bytes, so lengths 0, 7, 14 and so on are tried. The result is ignored,
  // as a cut may fall where the text is still valid.
  for (size_t n = 0; n < small.size(); n += 7) {
    // Copied into a buffer of exactly n bytes with no terminator, so that a read past the end
    // leaves the allocation and a memory checker can report it.
    std::vector<char> copy(small.begin(), small.begin() + static_cast<long>(n));
    CheckEffectFile(copy.data(), copy.size(), nullptr);
  }
}

TEST(EffectFile, CreationChecksItsArguments) {
  IDevice* device = nullptr;
  ASSERT_EQ(kOk, CreateRecordingDevice(PresentParams{}, &device));
  // Starts as a made-up pointer that is not null, so the null check after the first refused call
  // proves that CreateEffect cleared it.
  IEffect* effect = reinterpret_cast<IEffect*>(1);
  // Nine characters, the length passed in the calls below; the terminator is not counted.
  const char* text = "effect 1;";
  EXPECT_EQ(kErrInvalidCall, CreateEffect(nullptr, text, 9, nullptr, nullptr, 0, nullptr, &effect, nullptr));
  EXPECT_EQ(nullptr, effect);
  // The accepted calls pass 0 where this one passes 1, and the next refused call gives a non-null
  // include pointer. Both are errors of the call, kErrInvalidCall, while bad text gives
  // kErrInvalidData.
  EXPECT_EQ(kErrInvalidCall, CreateEffect(device, text, 9, nullptr, nullptr, 1, nullptr, &effect, nullptr));
  int include = 0;
  EXPECT_EQ(kErrInvalidCall, CreateEffect(device, text, 9, nullptr, &include, 0, nullptr, &effect, nullptr));
  // The word without a version number is an error in the data, not in the arguments.
  EXPECT_EQ(kErrInvalidData, CreateEffect(device, "effect", 6, nullptr, nullptr, 0, nullptr, &effect, nullptr));
  ASSERT_EQ(kOk, CreateEffect(device, text, 9, nullptr, nullptr, 0, nullptr, &effect, nullptr));
  // The header alone is a valid effect, with no parameters and no techniques, which is why Begin
  // fails below.
  FxEffectDesc desc;
  ASSERT_EQ(kOk, effect->GetDesc(&desc));
  EXPECT_EQ(0u, desc.parameters);
  EXPECT_EQ(0u, desc.techniques);
  uint32_t passes = 7;
  EXPECT_EQ(kErrInvalidCall, effect->Begin(&passes, 0));  // nothing to begin
  effect->Release();
  device->Release();
}

// ---------------------------------------------------------------- enumeration
TEST_F(EffectLayer, ParametersAndTechniquesEnumerateAsWritten) {
  FxEffectDesc desc;
  ASSERT_EQ(kOk, effect_->GetDesc(&desc));
  // The counts follow kSmall: ten declarations before the first technique, two techniques, and
  // VS_Main and PS_Main as the functions.
  EXPECT_EQ(10u, desc.parameters);
  EXPECT_EQ(2u, desc.techniques);
  EXPECT_EQ(2u, desc.functions);
  // elements is 0 for a parameter that is not an array. For numbers, bytes is rows x columns x
  // elements x 4, with 1 in place of 0 elements: v3Dirs takes 1 x 3 x 4 x 4 = 48 and the four
  // bools 16. Strings, textures and samplers count as one pointer.
  struct Expect {
    const char* name;
    FxParamClass cls;
    FxParamType type;
    uint32_t rows, columns, elements, bytes, flags, annotations;
  } expect[] = {
      {"mWorldViewProj", FxParamClass::Matrix, FxParamType::Float, 4, 4, 0, 64, 0, 0},
      {"v4Color", FxParamClass::Vector, FxParamType::Float, 1, 4, 0, 16, 0, 0},
      {"v3Dirs", FxParamClass::Vector, FxParamType::Float, 1, 3, 4, 48, 0, 0},
      {"bFlags", FxParamClass::Scalar, FxParamType::Bool, 1, 1, 4, 16, 0, 0},
      {"iCount", FxParamClass::Scalar, FxParamType::Int, 1, 1, 0, 4, 0, 0},
      {"fScale", FxParamClass::Scalar, FxParamType::Float, 1, 1, 0, 4, 0, 0},
      {"g_v4Ambient", FxParamClass::Vector, FxParamType::Float, 1, 4, 0, 16, kFxParamShared, 0},
      {"sName", FxParamClass::Object, FxParamType::String, 1, 1, 0, sizeof(void*), 0, 0},
      {"DiffuseTexture", FxParamClass::Object, FxParamType::Texture2D, 1, 1, 0, sizeof(void*), 0, 2},
      {"DiffuseSampler", FxParamClass::Object, FxParamType::Sampler2D, 1, 1, 0, sizeof(void*), 0, 0},
  };
  for (uint32_t i = 0; i < 10; ++i) {
    // The index follows the order of declaration, and looking the same parameter up by its name
    // has to give the same handle.
    FxHandle h = effect_->GetParameter(0, i);
    ASSERT_NE(0u, h);
    EXPECT_EQ(h, P(expect[i].name));
    FxParameterDesc d;
    ASSERT_EQ(kOk, effect_->GetParameterDesc(h, &d));
    EXPECT_STREQ(expect[i].name, d.name);
    EXPECT_EQ(expect[i].cls, d.paramClass) << d.name;
    EXPECT_EQ(expect[i].type, d.type) << d.name;
    EXPECT_EQ(expect[i].rows, d.rows) << d.name;
    EXPECT_EQ(expect[i].columns, d.columns) << d.name;
    EXPECT_EQ(expect[i].elements, d.elements) << d.name;
    EXPECT_EQ(expect[i].bytes, d.bytes) << d.name;
    EXPECT_EQ(expect[i].flags, d.flags) << d.name;
    EXPECT_EQ(expect[i].annotations, d.annotations) << d.name;
  }
  // One past the last index gives handle 0 instead of a failure code, as an unknown name does on
  // the next line.
  EXPECT_EQ(0u, effect_->GetParameter(0, 10));
  EXPECT_EQ(0u, P("Missing"));
  EXPECT_EQ(0u, effect_->GetParameterByName(P("v4Color"), "v4Color"));  // only top-level parameters
  // The semantic is written in capitals in kSmall and asked for in small letters: the case does
  // not matter in this lookup.
  EXPECT_EQ(P("mWorldViewProj"), effect_->GetParameterBySemantic(0, "worldviewprojection"));

  FxHandle t0 = effect_->GetTechnique(0);
  EXPECT_EQ(t0, effect_->GetTechniqueByName("First"));
  // No technique was set, so the first one in the file is current from the start.
  EXPECT_EQ(t0, effect_->GetCurrentTechnique());
  FxTechniqueDesc td;
  ASSERT_EQ(kOk, effect_->GetTechniqueDesc(t0, &td));
  EXPECT_STREQ("First", td.name);
  EXPECT_EQ(2u, td.passes);
  const char* text = nullptr;
  ASSERT_EQ(kOk, effect_->GetString(effect_->GetAnnotationByName(t0, "RequiredVertexElements"), &text));
  EXPECT_STREQ("position texcoord0", text);
  FxHandle p0 = effect_->GetPass(t0, 0);
  EXPECT_EQ(p0, effect_->GetPassByName(t0, "P0"));
  // The pass has an annotation of the same name as its technique but with another text, which
  // shows that each handle leads to its own list.
  ASSERT_EQ(kOk, effect_->GetString(effect_->GetAnnotation(p0, 0), &text));
  EXPECT_STREQ("position", text);
  FxPassDesc pd;
  ASSERT_EQ(kOk, effect_->GetPassDesc(p0, &pd));
  EXPECT_STREQ("PS_Main", pd.pixelShader);
  FxHandle t1 = effect_->GetTechniqueByName("Second");
  // The pass in Second has no name and PixelShader = null. The missing name is reported as an
  // empty string, the missing shader as a null pointer.
  ASSERT_EQ(kOk, effect_->GetPassDesc(effect_->GetPass(t1, 0), &pd));
  EXPECT_STREQ("", pd.name);
  EXPECT_EQ(nullptr, pd.pixelShader);
  EXPECT_EQ(0u, effect_->GetPass(t1, 1));
  EXPECT_EQ(0u, effect_->GetAnnotationByName(t1, "RequiredVertexElements"));

  // Annotations of a parameter, read with the getters.
  FxHandle tex = P("DiffuseTexture");
  // Starts at -1 because the annotation's value is 0, so a getter that wrote nothing would be
  // noticed.
  int32_t slot = -1;
  EXPECT_EQ(kOk, effect_->GetInt(effect_->GetAnnotationByName(tex, "Slot"), &slot));
  EXPECT_EQ(0, slot);
  FxParameterDesc ad;
  ASSERT_EQ(kOk, effect_->GetParameterDesc(effect_->GetAnnotation(tex, 0), &ad));
  EXPECT_STREQ("UIName", ad.name);
  EXPECT_EQ(kErrInvalidCall, effect_->SetInt(effect_->GetAnnotationByName(tex, "Slot"), 3));  // read-only
}

TEST_F(EffectLayer, HandlesOfOtherObjectsAndEffectsAreRefused) {
  // Made from the same text, so fScale has the same place in both effects. A handle that was just
  // an index would be accepted by the wrong effect.
  IEffect* other = nullptr;
  ASSERT_EQ(kOk, MakeEffect(device_, kSmall, &other));
  FxHandle foreign = other->GetParameterByName(0, "fScale");
  EXPECT_NE(0u, foreign);
  EXPECT_EQ(kErrInvalidCall, effect_->SetFloat(foreign, 1.0f));
  EXPECT_EQ(kErrInvalidCall, effect_->SetTechnique(other->GetTechnique(0)));
  // A parameter's handle given as a technique, and on the next line a technique's handle given as
  // a parameter: the kind is checked as well as the owner.
  EXPECT_EQ(kErrInvalidCall, effect_->SetTechnique(P("fScale")));
  EXPECT_EQ(kErrInvalidCall, effect_->SetFloat(effect_->GetTechnique(0), 1.0f));
  EXPECT_EQ(kErrInvalidCall, effect_->SetFloat(0, 1.0f));
  // An invented value must be refused without being followed as if it were an address.
  EXPECT_EQ(kErrInvalidCall, effect_->SetFloat(0x0123456789ABCDEFull, 1.0f));
  other->Release();
}

// ---------------------------------------------------------------- values
TEST_F(EffectLayer, ValuesConvertToTheParameterType) {
  float v[4];
  // Nothing has been set yet, so the reads here and of bFlags give the defaults written in kSmall.
  ASSERT_EQ(kOk, effect_->GetVector(P("v4Color"), v));
  EXPECT_EQ(0.25f, v[1]);  // the default
  int32_t flags[4];
  ASSERT_EQ(kOk, effect_->GetBoolArray(P("bFlags"), flags, 4));
  EXPECT_EQ((std::vector<int32_t>{1, 0, 1, 0}), std::vector<int32_t>(flags, flags + 4));

  // A float stored in an int parameter loses its fraction: 7.9 becomes 7, not 8.
  EXPECT_EQ(kOk, effect_->SetFloat(P("iCount"), 7.9f));
  int32_t n;
  EXPECT_EQ(kOk, effect_->GetInt(P("iCount"), &n));
  EXPECT_EQ(7, n);
  EXPECT_EQ(kOk, effect_->SetInt(P("fScale"), -3));
  float f;
  EXPECT_EQ(kOk, effect_->GetFloat(P("fScale"), &f));
  EXPECT_EQ(-3.0f, f);
  // In a bool parameter every non-zero int reads back as 1, so 5 and -1 both do, and the numbers
  // themselves are not kept.
  const int32_t ints[4] = {0, 5, 0, -1};
  EXPECT_EQ(kOk, effect_->SetIntArray(P("bFlags"), ints, 4));
  EXPECT_EQ(kOk, effect_->GetIntArray(P("bFlags"), flags, 4));
  EXPECT_EQ((std::vector<int32_t>{0, 1, 0, 1}), std::vector<int32_t>(flags, flags + 4));
  // ints has four entries, so the count of 5 has to be refused before the array is read.
  EXPECT_EQ(kErrInvalidCall, effect_->SetIntArray(P("bFlags"), ints, 5));

  // Vector arrays fill the columns of each element; more elements than the
  // parameter holds are refused.
  const float dirs[8] = {1, 2, 3, 99, 4, 5, 6, 99};
  // Each element takes four floats from the source, but v3Dirs has three columns, so the two 99s
  // are dropped. Reading back fills the fourth with 0: back[4] is the 4 that begins element 1, and
  // back[7] is 0 instead of 99. Elements 2 and 3 were not given and keep their zeros.
  EXPECT_EQ(kOk, effect_->SetVectorArray(P("v3Dirs"), dirs, 2));
  float back[16];
  EXPECT_EQ(kOk, effect_->GetVectorArray(P("v3Dirs"), back, 4));
  EXPECT_EQ(4.0f, back[4]);
  EXPECT_EQ(0.0f, back[7]);
  EXPECT_EQ(0.0f, back[8]);
  EXPECT_EQ(kErrInvalidCall, effect_->SetVectorArray(P("v3Dirs"), back, 5));
  // GetValue copies the stored layout, with no fourth column: four elements of 12 bytes are 48,
  // and element 1 starts at byte 12.
  std::vector<uint8_t> raw(48);
  EXPECT_EQ(kOk, effect_->GetValue(P("v3Dirs"), raw.data(), 48));
  float third;
  std::memcpy(&third, &raw[12], 4);
  EXPECT_EQ(4.0f, third);  // packed three floats per element
  // Four bytes more than the parameter holds. raw has 48 bytes, so the refusal has to come before
  // the copy.
  EXPECT_EQ(kErrInvalidCall, effect_->SetValue(P("v3Dirs"), raw.data(), 52));

  Matrix m = IdentityMatrix();
  // Set on one side of the diagonal only, so a matrix transposed between SetMatrix and GetMatrix
  // would come back with 0 in this place.
  m.m[3][0] = 5.0f;
  EXPECT_EQ(kOk, effect_->SetMatrix(P("mWorldViewProj"), m));
  Matrix mb;
  EXPECT_EQ(kOk, effect_->GetMatrix(P("mWorldViewProj"), &mb));
  EXPECT_EQ(5.0f, mb.m[3][0]);
  // Values convert between number types, but not between classes: a matrix does not go into a
  // vector, a vector into a matrix, or a number into a texture.
  EXPECT_EQ(kErrInvalidCall, effect_->SetMatrix(P("v4Color"), m));
  EXPECT_EQ(kErrInvalidCall, effect_->SetMatrixArray(P("mWorldViewProj"), &m, 2));
  EXPECT_EQ(kErrInvalidCall, effect_->SetVector(P("mWorldViewProj"), v));
  EXPECT_EQ(kErrInvalidCall, effect_->SetFloat(P("DiffuseTexture"), 1.0f));
  EXPECT_EQ(kErrInvalidCall, effect_->SetTexture(P("fScale"), nullptr));

  const char* s = nullptr;
  EXPECT_EQ(kOk, effect_->GetString(P("sName"), &s));
  EXPECT_STREQ("small", s);
  EXPECT_EQ(kOk, effect_->SetString(P("sName"), "changed"));
  // The pointer is asked for again after the change instead of reading through the earlier one,
  // which was obtained for the old text.
  EXPECT_EQ(kOk, effect_->GetString(P("sName"), &s));
  EXPECT_STREQ("changed", s);
}

TEST_F(EffectLayer, TexturesAreHeldAndSamplersReadTheirTexture) {
  ITexture* t = nullptr;
  ASSERT_EQ(kOk, device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  EXPECT_EQ(kOk, effect_->SetTexture(P("DiffuseTexture"), t));
  // AddRef returns the new count, 3: the test's reference, the effect's and the one just added.
  // Less 1 it is the count before the call, and the Release below restores it.
  EXPECT_EQ(2u, t->AddRef() - 1);  // the effect holds one
  t->Release();
  IBaseTexture* got = nullptr;
  // The sampler has no texture of its own: it names DiffuseTexture in kSmall, and the getter
  // follows that. GetTexture adds a reference, which the test releases.
  EXPECT_EQ(kOk, effect_->GetTexture(P("DiffuseSampler"), &got));  // through the sampler
  EXPECT_EQ(static_cast<IBaseTexture*>(t), got);
  got->Release();
  // GetValue hands out the bare pointer without a reference, so there is no Release for raw; the
  // final count of 0 would not come out otherwise.
  IBaseTexture* raw = nullptr;
  EXPECT_EQ(kOk, effect_->GetValue(P("DiffuseTexture"), &raw, sizeof raw));
  EXPECT_EQ(static_cast<IBaseTexture*>(t), raw);
  // Setting through the sampler replaces the texture parameter's value.
  EXPECT_EQ(kOk, effect_->SetTexture(P("DiffuseSampler"), nullptr));
  EXPECT_EQ(kOk, effect_->GetTexture(P("DiffuseTexture"), &got));
  EXPECT_EQ(nullptr, got);
  // Zero left proves that the effect gave its reference back when the texture was replaced by
  // null.
  EXPECT_EQ(0u, t->Release());
}

// ---------------------------------------------------------------- passes
TEST_F(EffectLayer, PassesSetTheirStatesShadersAndEveryValueTheyRead) {
  ITexture* t = nullptr;
  ASSERT_EQ(kOk, device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  effect_->SetTexture(P("DiffuseTexture"), t);
  IRecorder* rec = device_->GetRecorder();
  // A value other than the 1 that pass P0 sets, so that the check after End can tell a restored
  // state from one left by the pass.
  device_->SetRenderState(RenderState::CullMode, 2);
  // Drops the calls made while setting up, so the comparison below sees what Begin and BeginPass
  // send.
  rec->Clear();
  uint32_t passes = 0;
  ASSERT_EQ(kOk, effect_->Begin(&passes, 0));
  EXPECT_EQ(2u, passes);
  EXPECT_EQ(kErrInvalidCall, effect_->CommitChanges());  // not in a pass
  EXPECT_EQ(kErrInvalidCall, effect_->BeginPass(2));
  ASSERT_EQ(kOk, effect_->BeginPass(0));
  EXPECT_EQ(kErrInvalidCall, effect_->BeginPass(1));  // already in one
  std::string ts = "#" + std::to_string(t->GetSerial());
  // The states come first, in the order P0 writes them. Red, green and blue together are 1 + 2 + 4
  // = 7, and the depth bias is sent as the bits of the float 0.5, 0x3F000000 or 1056964608.
  // Constants show first register and count: the matrix takes 0 to 3, the four v3Dirs 4 to 7 and
  // fScale 8. The pixel stage counts from 0 again. The texture and its sampler's states come last.
  const std::vector<std::string> expected = {
      "SetRenderState(22,1)", "SetRenderState(7,0)", "SetRenderState(19,5)", "SetRenderState(20,6)",
      "SetRenderState(168,7)", "SetRenderState(195,1056964608)",
      // vertex constants in declaration order: the matrix, v3Dirs, fScale
      "SetVertexShaderConstantF(0,4)", "SetVertexShaderConstantF(4,4)", "SetVertexShaderConstantF(8,1)",
      // pixel constants: v4Color, bFlags, iCount, g_v4Ambient
      "SetPixelShaderConstantF(0,1)", "SetPixelShaderConstantF(1,4)", "SetPixelShaderConstantF(5,1)",
      "SetPixelShaderConstantF(6,1)", "SetTexture(0," + ts + ")", "SetSamplerState(0,6,2)", "SetSamplerState(0,5,1)",
      "SetSamplerState(0,1,3)"};
  // The two shader binds are taken out and counted on their own below. The opening bracket in the
  // prefix matters: without it the SetVertexShaderConstantF and SetPixelShaderConstantF calls
  // would be dropped too.
  std::vector<std::string> calls;
  for (const auto& c : rec->Calls())
    if (c.rfind("SetVertexShader(", 0) != 0 && c.rfind("SetPixelShader(", 0) != 0) calls.push_back(c);
  EXPECT_EQ(expected, calls);
  EXPECT_EQ(1u, rec->CallsStartingWith("SetVertexShader(").size());
  EXPECT_EQ(1u, rec->CallsStartingWith("SetPixelShader(").size());

  // Register contents: the vector default and the bool array.
  float regs[5][4];
  // Five registers: v4Color in the first and one for each of the four bools. A bool fills the
  // first component with 1.0 or 0.0, so true, false, true read as 1, 0, 1.
  device_->GetPixelShaderConstantF(0, &regs[0][0], 5);
  EXPECT_EQ(0.5f, regs[0][0]);
  EXPECT_EQ(1.0f, regs[1][0]);
  EXPECT_EQ(0.0f, regs[2][0]);
  EXPECT_EQ(1.0f, regs[3][0]);

  // A commit sends only what changed since the pass began.
  rec->Clear();
  // Nothing changed since BeginPass sent the values, so the commit must make no calls at all.
  EXPECT_EQ(kOk, effect_->CommitChanges());
  EXPECT_TRUE(rec->Calls().empty());
  effect_->SetFloat(P("fScale"), 4.0f);
  effect_->SetTexture(P("DiffuseTexture"), nullptr);
  EXPECT_TRUE(rec->Calls().empty());  // values wait for the commit
  EXPECT_EQ(kOk, effect_->CommitChanges());
  // Just the register of fScale and the one texture: the matrix and v3Dirs are not sent again, nor
  // are the states of the sampler.
  EXPECT_EQ((std::vector<std::string>{"SetVertexShaderConstantF(8,1)", "SetTexture(0,null)"}), rec->Calls());
  ASSERT_EQ(kOk, effect_->EndPass());

  // The second pass, then End restores what the passes changed.
  rec->Clear();
  ASSERT_EQ(kOk, effect_->BeginPass(1));
  // P1 turns alpha blending on, a state P0 does not touch, which gives End a second state to
  // restore.
  EXPECT_EQ(1u, rec->CallsStartingWith("SetRenderState(27,1)").size());
  ASSERT_EQ(kOk, effect_->EndPass());
  rec->Clear();
  ASSERT_EQ(kOk, effect_->End());
  // Both start at values that the checks do not expect, so a getter that failed to write would be
  // noticed.
  uint32_t cull = 0, blend = 1;
  device_->GetRenderState(RenderState::CullMode, &cull);
  device_->GetRenderState(RenderState::AlphaBlendEnable, &blend);
  EXPECT_EQ(2u, cull);
  EXPECT_EQ(0u, blend);
  // No texture was bound at stage 0 before Begin, so restoring it means binding null, once.
  EXPECT_EQ(1u, rec->CallsStartingWith("SetTexture(0,null)").size());
  // The Begin above is already closed, so a second End is refused.
  EXPECT_EQ(kErrInvalidCall, effect_->End());

  // Without saving, End leaves the states as the passes set them.
  ASSERT_EQ(kOk, effect_->Begin(nullptr, kFxDoNotSaveState));
  ASSERT_EQ(kOk, effect_->BeginPass(0));
  ASSERT_EQ(kOk, effect_->End());  // ends the pass too
  // The cull mode stays at the pass's 1, where the saving run above brought back the caller's 2.
  device_->GetRenderState(RenderState::CullMode, &cull);
  EXPECT_EQ(1u, cull);

  // The technique can change only outside Begin/End.
  FxHandle second = effect_->GetTechniqueByName("Second");
  // passes is filled from the current technique: two for First here, and one after the change to
  // Second below.
  ASSERT_EQ(kOk, effect_->Begin(&passes, 0));
  EXPECT_EQ(kErrInvalidCall, effect_->SetTechnique(second));
  effect_->End();
  ASSERT_EQ(kOk, effect_->SetTechnique(second));
  ASSERT_EQ(kOk, effect_->Begin(&passes, 0));
  EXPECT_EQ(1u, passes);
  rec->Clear();
  ASSERT_EQ(kOk, effect_->BeginPass(0));
  // A pass with PixelShader = null binds null in so many words; it does not leave the earlier
  // pixel shader in place.
  EXPECT_EQ((std::vector<std::string>{"SetPixelShader(null)"}), rec->CallsStartingWith("SetPixelShader("));
  effect_->End();
  t->Release();
}

// End puts the caller's shaders back unless kFxDoNotSaveShaderState is given; kFxDoNotSaveState
// alone does not prevent it. The test borrows a pair of shaders from a second effect to stand for
// the caller's.
TEST_F(EffectLayer, EndBindsTheShadersBoundBeforeBegin) {
  // The caller's own pair, compiled from a tiny program of the layer's form.
  IEffect* other = nullptr;
  std::string error;
  ASSERT_EQ(kOk, MakeEffect(device_, R"(effect 1;
technique T { pass { VertexShader = VS; PixelShader = PS; } }
glsl vertex { in vec3 POSITION; void VS() { gl_Position = vec4(POSITION, 1.0); } }
glsl pixel { void PS() { pl_FragColor = vec4(1.0); } }
)", &other, nullptr, &error)) << error;
  // With this flag End leaves the pair bound, so the two getters below can fetch it from the
  // device.
  ASSERT_EQ(kOk, other->Begin(nullptr, kFxDoNotSaveShaderState));
  ASSERT_EQ(kOk, other->BeginPass(0));
  other->End();
  IVertexShader* vs = nullptr;
  IPixelShader* ps = nullptr;
  ASSERT_EQ(kOk, device_->GetVertexShader(&vs));
  ASSERT_EQ(kOk, device_->GetPixelShader(&ps));
  ASSERT_NE(nullptr, vs);
  ASSERT_NE(nullptr, ps);

  // restored tells whether the caller's pair is expected on the device after End with these flags.
  struct Case {
    uint32_t flags;
    bool restored;
  };
  for (const Case& c : {Case{0, true}, Case{kFxDoNotSaveState, true}, Case{kFxDoNotSaveShaderState, false}}) {
    SCOPED_TRACE(c.flags);
    // Bound again in every round, so a round does not depend on what the one before left on the
    // device.
    device_->SetVertexShader(vs);
    device_->SetPixelShader(ps);
    ASSERT_EQ(kOk, effect_->Begin(nullptr, c.flags));
    ASSERT_EQ(kOk, effect_->BeginPass(0));
    ASSERT_EQ(kOk, effect_->EndPass());
    ASSERT_EQ(kOk, effect_->End());
    IVertexShader* afterVs = nullptr;
    IPixelShader* afterPs = nullptr;
    device_->GetVertexShader(&afterVs);
    device_->GetPixelShader(&afterPs);
    // Compares two truth values, so the last case demands that the shaders differ from the
    // caller's and does not merely allow it.
    EXPECT_EQ(c.restored, afterVs == vs);
    EXPECT_EQ(c.restored, afterPs == ps);
    SafeRelease(afterVs);
    SafeRelease(afterPs);
  }
  // A device without shaders gets none back.
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
  ASSERT_EQ(kOk, effect_->Begin(nullptr, 0));
  ASSERT_EQ(kOk, effect_->BeginPass(0));
  // End is called with the pass still open and closes it as well.
  ASSERT_EQ(kOk, effect_->End());
  // Starts as a real shader, so the null that is expected has to be written by the device.
  IVertexShader* none = vs;
  device_->GetVertexShader(&none);
  EXPECT_EQ(nullptr, none);
  SafeRelease(vs);
  SafeRelease(ps);
  SafeRelease(other);
}

// ---------------------------------------------------------------- pools
TEST(EffectPools, SharedParametersHoldOneValueAcrossThePool) {
  IDevice* device = nullptr;
  ASSERT_EQ(kOk, CreateRecordingDevice(PresentParams{}, &device));
  IEffectPool* pool = nullptr;
  ASSERT_EQ(kOk, CreateEffectPool(&pool));
  // The two texts give the shared parameter different defaults, so the value read shows whose
  // declaration counted. own is not shared and keeps a separate value in each effect.
  const std::string a = "effect 1; shared float4 g_v4Shared = {1, 2, 3, 4}; float4 own = {1, 1, 1, 1};";
  const std::string b = "effect 1; shared float4 g_v4Shared = {9, 9, 9, 9}; float4 own = {2, 2, 2, 2};";
  IEffect *ea = nullptr, *eb = nullptr, *ec = nullptr, *loose = nullptr;
  // The order matters: the first effect made in the pool brings 1, 2, 3, 4 in, and the second
  // finds the parameter already there and leaves its 9s aside.
  ASSERT_EQ(kOk, MakeEffect(device, a, &ea, pool));
  ASSERT_EQ(kOk, MakeEffect(device, b, &eb, pool));
  ASSERT_EQ(kOk, MakeEffect(device, b, &loose));  // no pool: an ordinary parameter
  float v[4];
  eb->GetVector(eb->GetParameterByName(0, "g_v4Shared"), v);
  EXPECT_EQ(1.0f, v[0]);  // the pool's value wins over the second declaration
  const float nv[4] = {5, 6, 7, 8};
  // Set through the first effect and read through the second: 6 there means both use one value,
  // while the effect without a pool still reads its own 9.
  ASSERT_EQ(kOk, ea->SetVector(ea->GetParameterByName(0, "g_v4Shared"), nv));
  eb->GetVector(eb->GetParameterByName(0, "g_v4Shared"), v);
  EXPECT_EQ(6.0f, v[1]);
  loose->GetVector(loose->GetParameterByName(0, "g_v4Shared"), v);
  EXPECT_EQ(9.0f, v[1]);
  eb->GetVector(eb->GetParameterByName(0, "own"), v);
  EXPECT_EQ(2.0f, v[0]);
  IEffectPool* got = nullptr;
  ea->GetPool(&got);
  EXPECT_EQ(pool, got);
  // GetPool adds a reference for the caller, separate from the one that CreateEffectPool gave.
  got->Release();
  // A shared parameter of another type does not fit the pool.
  std::string error;
  // The text itself is valid, so the result is kErrFail and not the kErrInvalidData of a malformed
  // file. float3 against the pool's float4 is enough to be refused.
  EXPECT_EQ(kErrFail, MakeEffect(device, "effect 1; shared float3 g_v4Shared;", &ec, pool, &error));
  EXPECT_NE(std::string::npos, error.find("another type")) << error;
  EXPECT_EQ(nullptr, ec);
  ea->Release();
  eb->Release();
  loose->Release();
  pool->Release();
  device->Release();
}

// ---------------------------------------------------------------- the project's effects
struct ProjectTechniques {
  // The name without folder and ending; the check adds the shaders folder in front and .FXOBJ
  // behind.
  const char* file;
  // In the order of the file, since each is compared by its index, and complete, since the count
  // has to match.
  std::vector<const char*> techniques;
  // Looked up one by one by name, so the order is free and a file may declare more than are
  // listed. The spelling has to be the one the effect file uses, fStrenght included.
  std::vector<const char*> parameters;
};

// Built at the first call and kept for both tests. A technique added to an effect file needs an
// entry here in the same place, while a new parameter does not have to be listed.
const std::vector<ProjectTechniques>& Expected() {
  static const std::vector<ProjectTechniques> list = {
      {"BLURRING",
       {"Blur5_2D", "Blur9_2D", "Blur5_CUBE_POS_X", "Blur5_CUBE_NEG_X", "Blur5_CUBE_POS_Y", "Blur5_CUBE_NEG_Y",
        "Blur5_CUBE_POS_Z", "Blur5_CUBE_NEG_Z", "Blur9_CUBE_POS_X", "Blur9_CUBE_NEG_X", "Blur9_CUBE_POS_Y",
        "Blur9_CUBE_NEG_Y", "Blur9_CUBE_POS_Z", "Blur9_CUBE_NEG_Z"},
       {"TextureToBlur2D", "TextureToBlurCUBE", "InverseTextureToBlurSize"}},
      {"GENERIC",
       {"TexturedMaterial", "TexturedVertexColor", "VertexColor", "Material", "TexturedMaterialUVShift",
        "TexturedVertexColorUVShift", "MaterialShadowed"},
       {"DiffuseTexture", "mWorldViewProj", "bAlphaAsSpecular", "v4MaterialAmbient", "v4MaterialDiffuse",
        "v4MaterialSpecular", "v2UVShift", "mWorld", "mWorldToShadowmap", "ShadowMap"}},
      {"SHADOWMAP",
       {"GenerateShadowmap_NotInstanced", "GenerateShadowmap_Instanced", "GenerateShadowmap_NotInstanced_ColorKey",
        "GenerateShadowmap_Instanced_ColorKey", "GenerateShadowmap_Skinned"},
       {"g_mObjToShadowmap", "g_mWorldToShadowmap", "g_aSkinMatrixPalette", "g_Pass0_Texture",
        "g_fNumIndicesOfOneInstance", "g_fShadowAlphaThreshold"}},
      {"SHADOWRECEIVER",
       {"Shadowed"},
       {"g_mWorld", "g_mWorldViewProj", "g_mWorldToShadowmap", "g_DynamicShadowMap", "g_v4MaterialDiffuse"}},
      {"PLANARSHADOW",
       {"GenerateShadow", "GenerateShadow_Skinned", "AccumulateShadows", "GenerateSpecular"},
       {"transformMatrix", "projectionMatrix", "lightPosAndInvRad", "lightDirAndFalloff", "g_PlanarShadowTexture",
        "viewerPosition", "powerExponent", "g_mWorldViewProjTemp", "g_aSkinMatrixPalette"}},
      {"GENERICLIGHTING",
       {"TexturedMaterial", "TexturedVertexColor", "VertexColor", "Material", "TexturedMaterialUVShift",
        "TexturedVertexColorUVShift"},
       {"DiffuseTexture", "mWorld", "mWorldViewProj", "v3LightDirection", "v4LightColor", "bLightEnable",
        "v4MaterialAmbient", "v4MaterialDiffuse", "v2UVShift"}},
      {"SKINNINGLIGHTING",
       {"TexturedMaterial", "Material", "TexturedVertexColor", "VertexColor"},
       {"DiffuseTexture", "mWorld", "mViewProj", "mWorldViewProj", "v3LightDirection", "v4LightColor",
        "bLightEnable", "v4MaterialAmbient", "v4MaterialDiffuse", "g_aSkinMatrixPalette"}},
      {"SPHEREENV",
       {"TexturedMaterial_Normals", "TexturedMaterial_NormalizedNormal", "TexturedMaterial_CameraSpacePosition",
        "TexturedMaterial_CameraSpaceReflectionVector", "TexturedVertexColor"},
       {"DiffuseTexture", "EnvironmentTexture", "mWorld", "mWorldView", "mWorldViewProj", "v3LightDirection",
        "v4LightColor", "bLightEnable", "v4MaterialAmbient", "v4MaterialDiffuse", "v4MaterialAmbient1",
        "v4MaterialDiffuse1", "bUseAlphaTextureForEnvIntensity", "fEnvIntensity"}},
      {"DUALPASS",
       {"TexturedMaterial", "TexturedVertexColor", "TexturedMaterialUVShift", "TexturedVertexColorUVShift"},
       {"DiffuseTexture", "DualpassTexture", "mWorldViewProj", "bAlphaAsSpecular", "v4MaterialAmbient",
        "v4MaterialDiffuse", "v4MaterialAmbient1", "v4MaterialDiffuse1", "v2UVShift"}},
      {"HEATDISTORTION",
       {"HeatDistortion"},
       {"MaskTexture", "NoiseTexture01", "NoiseTexture02", "SceneTexture", "SceneDepthTexture", "fStrenght",
        "fSpeed", "fSlide", "fTime", "PosWorld", "CamPosWorld", "ViewProj", "fOffset", "vScale", "vHalfPixelInTexel",
        "fFogCol", "fFogMin", "fFogStrength"}},
      {"GENERICPARTICLE",
       {"Default"},
       {"DiffuseTexture", "g_DepthTexture", "g_mWorld", "g_mView", "g_mInvView", "g_mProj", "g_mWorldViewProj",
        "g_mWorldView", "g_mViewProj", "g_mProjI", "g_v3WorldCamPos", "LightDir", "ParticleUserData",
        "ParticleWorldScalePalette", "ParticleColorPalette", "ParticleWorldPositionPalette"}},
      {"NGPARTICLE",
       {"Default"},
       {"g_VolumeDiffuseTexture", "g_DepthTexture", "g_TranslucencyTexture", "ParticleUserData",
        "ParticleColorPalette", "ParticleWorldScalePalette", "ParticleWorldPositionPalette", "g_mViewProj",
        "g_mWorld", "g_mProjI", "g_mInvView", "g_mView", "g_mWorldView", "g_mProj", "g_fTime", "g_fSizeZScale",
        "g_fStepSize", "g_fNoiseSize", "g_fNoiseOpacity", "g_av4OctaveOffsets", "g_v4AmbientColor",
        "g_aV4LightColor", "g_aV3LightDirection", "g_aV3LightPosition", "g_aBLightEnable"}},
  };
  return list;
}

// Every vertex input the project's effects read.
struct AnyVertex {
  // The element table in CheckProjectEffects repeats this layout as byte offsets: position 0,
  // normal 16, colour 28, texture coordinates 32, weights 40, indices 56. The two have to change
  // together.
  float x, y, z, w;
  float nx, ny, nz;
  uint32_t colour;
  float u, v;
  float weights[4];
  float indices[4];
};

// Takes either kind of device: every listed file is loaded, compared with the table, and all its
// passes are begun. A failed ASSERT leaves this function early, and the caller still releases the
// device.
void CheckProjectEffects(IDevice* device) {
  const VertexElement elements[] = {{0, 0, DeclType::Float4, DeclMethod::Default, DeclUsage::Position, 0},
                                    {0, 16, DeclType::Float3, DeclMethod::Default, DeclUsage::Normal, 0},
                                    {0, 28, DeclType::Color, DeclMethod::Default, DeclUsage::Color, 0},
                                    {0, 32, DeclType::Float2, DeclMethod::Default, DeclUsage::TexCoord, 0},
                                    {0, 40, DeclType::Float4, DeclMethod::Default, DeclUsage::BlendWeight, 0},
                                    {0, 56, DeclType::Float4, DeclMethod::Default, DeclUsage::BlendIndices, 0},
                                    kDeclEnd};
  IVertexDeclaration* decl = nullptr;
  ASSERT_EQ(kOk, device->CreateVertexDeclaration(elements, &decl));
  // Each vertex gives its whole weight to matrix index 0, so the skinned techniques get weights
  // that add up to 1 and an index inside their palette.
  const AnyVertex tri[3] = {{-1, -1, 0, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 0, {1, 0, 0, 0}, {0, 0, 0, 0}},
                            {1, -1, 0, 0, 0, 0, -1, 0xFFFFFFFFu, 1, 0, {1, 0, 0, 0}, {0, 0, 0, 0}},
                            {-1, 1, 0, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 1, {1, 0, 0, 0}, {0, 0, 0, 0}}};
  // Switched on before the first effect is created, so that notes made while loading are kept for
  // the search at the end as well.
  device->GetRecorder()->Enable(true);
  for (const ProjectTechniques& e : Expected()) {
    std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + e.file + ".FXOBJ");
    // ReadWhole returns an empty vector for a file it cannot open, so a wrong source folder or a
    // missing file stops here with the file's name.
    ASSERT_FALSE(bytes.empty()) << e.file;
    IEffect* effect = nullptr;
    IBlob* errors = nullptr;
    Result r = CreateEffect(device, bytes.data(), bytes.size(), nullptr, nullptr, 0, nullptr, &effect, &errors);
    ASSERT_EQ(kOk, r) << e.file << ": " << effect_test::Message(errors);
    FxEffectDesc desc;
    effect->GetDesc(&desc);
    // Together with the comparison by index below, this catches a technique that was added,
    // removed or moved.
    EXPECT_EQ(e.techniques.size(), desc.techniques) << e.file;
    for (size_t i = 0; i < e.techniques.size(); ++i) {
      FxTechniqueDesc td;
      ASSERT_EQ(kOk, effect->GetTechniqueDesc(effect->GetTechnique(static_cast<uint32_t>(i)), &td));
      EXPECT_STREQ(e.techniques[i], td.name) << e.file;
      const char* req = nullptr;
      // Each technique has to carry this annotation as a string. Its text is not compared.
      EXPECT_EQ(kOk, effect->GetString(effect->GetAnnotationByName(effect->GetTechnique(static_cast<uint32_t>(i)),
                                                                   "RequiredVertexElements"),
                                       &req))
          << e.file << " " << td.name;
    }
    // A handle of 0 means that the file does not declare the parameter.
    for (const char* p : e.parameters) EXPECT_NE(0u, effect->GetParameterByName(0, p)) << e.file << " " << p;
    // Every pass begins. Drawing links a pass's two stages (a mismatch
    // shows as a note); stages of one file share their declarations, so a
    // few distinct pairs per file are drawn to keep the test quick.
    std::set<std::pair<std::string, std::string>> drawn;
    for (uint32_t t = 0; t < desc.techniques; ++t) {
      effect->SetTechnique(effect->GetTechnique(t));
      uint32_t passes = 0;
      ASSERT_EQ(kOk, effect->Begin(&passes, 0));
      for (uint32_t p = 0; p < passes; ++p) {
        EXPECT_EQ(kOk, effect->BeginPass(p)) << e.file;
        FxPassDesc pd;
        effect->GetPassDesc(effect->GetPass(effect->GetTechnique(t), p), &pd);
        // The size is tested before the insert, and the insert reports true for a new pair only.
        // So a pair seen before is not drawn again, and after four pairs a file draws no more,
        // though its remaining passes are still begun and ended. A missing shader counts as an
        // empty name.
        if (drawn.size() < 4 && drawn.insert({pd.vertexShader ? pd.vertexShader : "", pd.pixelShader ? pd.pixelShader : ""}).second) {
          device->SetVertexDeclaration(decl);
          device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, tri, sizeof(AnyVertex));
        }
        effect->EndPass();
      }
      effect->End();
    }
    effect->Release();
  }
  // Problems of compiling and linking need not show in a result code, so the recorded lines of all
  // files are searched for the word error.
  for (const std::string& line : device->GetRecorder()->Calls())
    EXPECT_EQ(std::string::npos, line.find("error")) << line;
  device->GetRecorder()->Enable(false);
  decl->Release();
}

// Needs no OpenGL, so the reading, the tables and the passes are checked on machines where the
// next test is skipped.
TEST(ProjectEffects, LoadAndEnumerateOnTheRecordingDevice) {
  IDevice* device = nullptr;
  ASSERT_EQ(kOk, CreateRecordingDevice(PresentParams{}, &device));
  CheckProjectEffects(device);
  device->Release();
}

// The same checks on a real OpenGL device, where the GLSL goes through the driver. Where no
// headless context can be made the test is skipped, not failed.
TEST(ProjectEffects, CompileOnOpenGL) {
  IDevice* device = nullptr;
  std::string reason;
  PresentParams pp;
  pp.backBufferWidth = 8;
  pp.backBufferHeight = 8;
  if (Failed(CreateHeadlessGLDevice(pp, &device, &reason))) GTEST_SKIP() << "no headless OpenGL: " << reason;
  CheckProjectEffects(device);
  device->Release();
}

}  // namespace
