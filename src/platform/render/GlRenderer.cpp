/*
 * Draws a gathered frame with OpenGL into an offscreen framebuffer, which can then be copied to
 * the window or read back. A frame runs in fixed steps: size the framebuffer, fill the sun's
 * shadow map, draw each view, resolve the anti-aliased samples, then draw the interface on top.
 * GPU copies of meshes and batches are kept by address and textures by name, made on first use;
 * the first two are dropped by a periodic sweep. The shader variants are built once, and init must
 * succeed before a frame is drawn. Drawing and destruction need the GL context current.
 */
#include "platform/render/GlRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/render/MeshDetail.h"
#include "platform/render/StaticBatches.h"
#include "platform/render/Textures.h"

namespace kerb {

namespace {

// Shader sources are written once for both desktop GL 3.3 and OpenGL ES 3.0: the version line
// and default precision are put in front at compile time (see withHeader), and nothing outside
// the ES 3.0 subset is used (no border clamping, no geometry stages, no double precision).
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
// A merged batch's vertices are in the world already and carry their member's own position,
// normal, colour and surface, so each member is mapped and lit as if drawn alone.
layout(location = 3) in vec3 aObj;
layout(location = 4) in vec3 aObjNormal;
layout(location = 5) in vec4 aColor;
layout(location = 6) in vec4 aSurface;  // tile, gloss, mapping + 4 x unlit
uniform int uBatch;
uniform int uSurfaces;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec3 uScale;
uniform mat4 uShadowMat;
uniform vec4 uColor;
uniform int uUnlit;
uniform int uMapping;
uniform vec2 uTile;
uniform float uGloss;
out vec3 vNormal;
out vec3 vWorld;
out vec3 vObj;
out vec3 vObjNormal;
out vec2 vUv;
out vec3 vShadow;  // the sun's view is a parallel one: no divide
// MESH_SURFACE: a mesh's own program reads its surface from the uniforms in the fragment stage,
// so its triangles carry nothing constant (a software rasteriser sets up every output of each).
#if MESH_SURFACE
vec4 vColor;
vec2 vTile;
float vGloss;
int vMapping;
int vUnlit;
#else
flat out vec4 vColor;
flat out vec2 vTile;
flat out float vGloss;
flat out int vMapping;
flat out int vUnlit;
#endif
void main() {
    vec4 w;
    // BATCHES: a merged batch's program (its vertices carry their own surface) as true, a mesh's
    // as false; the general program asks uBatch. A software rasteriser's vertex stage runs both
    // sides of a branch.
    if (BATCHES) {
        w = vec4(aPos, 1.0);
        vNormal = aNormal;
        vObj = aObj;
        vColor = aColor;
        vTile = aSurface.xy;
        int s = int(aSurface.w + 0.5);
        vUnlit = s / 4;
        vMapping = uSurfaces == 1 ? s - 4 * (s / 4) : 0;
        vGloss = uSurfaces == 1 ? aSurface.z : 0.0;
        vObjNormal = aObjNormal;
    } else {
        w = uModel * vec4(aPos, 1.0);
        vNormal = uNormalMat * aNormal;
        vObj = aPos * uScale;
        vColor = uColor;
        vTile = uTile;
        vUnlit = uUnlit;
        vMapping = uMapping;
        vGloss = uGloss;
        vObjNormal = aNormal;
    }
    vWorld = w.xyz;
    vUv = aUv;
    vShadow = (uShadowMat * w).xyz;
    gl_Position = uViewProj * w;
})";

const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec3 vObj;
in vec3 vObjNormal;
in vec2 vUv;
in vec3 vShadow;
#if MESH_SURFACE
uniform vec4 uColor;
uniform vec2 uTile;
uniform float uGloss;
uniform int uMapping;
uniform int uUnlit;
#define vColor uColor
#define vTile uTile
#define vGloss uGloss
#define vMapping uMapping
#define vUnlit uUnlit
#else
flat in vec4 vColor;
flat in vec2 vTile;
flat in float vGloss;
flat in int vMapping;
flat in int vUnlit;
#endif
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform int uFogOn;
uniform sampler2D uTex;
uniform int uShadowOn;
uniform highp sampler2DShadow uShadowMap;
uniform vec4 uShadowRect;  // the frame's shadowed square in the map: min u, v, max u, v
out vec4 frag;

float shadowAt(vec3 n) {
    if (uShadowOn == 0) return 1.0;
    vec3 p = vShadow;
    if (p.x <= uShadowRect.x || p.x >= uShadowRect.z || p.y <= uShadowRect.y || p.y >= uShadowRect.w || p.z >= 1.0) return 1.0;
    float slope = 1.0 - abs(dot(n, uLightDir));
    p.z -= 0.0008 + 0.0025 * slope;
    // One filtered look-up: the texture unit compares the four nearest texels and blends them.
    float s = texture(uShadowMap, p);
    // Fade out toward the edge of the shadowed square so its border never shows.
    vec2 e = min(p.xy - uShadowRect.xy, uShadowRect.zw - p.xy);
    float fade = clamp(min(e.x, e.y) * 12.0 / (uShadowRect.z - uShadowRect.x), 0.0, 1.0);
    return mix(1.0, s, fade);
}

void main() {
    vec3 base = vColor.rgb;
    vec3 an = abs(normalize(vObjNormal));
    bool up = an.y > max(an.x, an.z);
    bool roof = false;
    // PATHS: 1 only pictures mapped by their uv, 2 only by the object's axes, 0 both (chosen per
    // pixel); GLOSS 0 when nothing drawn is glossy; SHADOW 0 when nothing drawn lies in the
    // shadowed square (or all of it is unlit). A software rasteriser runs both sides of a branch
    // and every look-up in them, so a draw uses the program with no more than it needs.
#if PATHS == 0
    if (vMapping == 0) {
#endif
#if PATHS != 2
        vec4 t = texture(uTex, vUv * vTile);
        base = mix(t.rgb, t.rgb * vColor.rgb, t.a);
#endif
#if PATHS == 0
    } else {
#endif
#if PATHS != 1
        vec2 uv;
        if (up) uv = vObj.xz / vTile + 0.5;
        else uv = vec2(an.x > an.z ? vObj.z : vObj.x, vWorld.y) / vTile;
        if (vMapping == 2 && up) {
            roof = true;
            base = vColor.rgb * 0.55;
        } else {
            vec4 t = texture(uTex, vec2(uv.x, -uv.y));
            base = mix(t.rgb, t.rgb * vColor.rgb, t.a);
        }
#endif
#if PATHS == 0
    }
#endif
    vec3 c = base;
    if (vUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 toLight = -uLightDir;
        float ndl = max(dot(n, toLight), 0.0);
#if SHADOW
        float sh = ndl > 0.0 ? shadowAt(n) : 1.0;
#else
        float sh = 1.0;
#endif
        // Sky light from above, bounce light from below.
        vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
        c = base * (ambient + uLightColor * ndl * sh);
#if GLOSS
        if (vGloss > 0.0) {
            vec3 v = normalize(uCamPos - vWorld);
            vec3 h = normalize(toLight + v);
            float spec = pow(max(dot(n, h), 0.0), 8.0 + 120.0 * vGloss) * vGloss * sh;
            float rim = pow(1.0 - max(dot(n, v), 0.0), 4.0) * 0.25 * vGloss;
            c += uLightColor * spec + uAmbient * rim;
        }
#endif
    }
    if (uFogOn == 1) {
        float d = length(vWorld - uCamPos);
        float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        c = mix(c, uFogColor, f * f * (3.0 - 2.0 * f));
    }
    frag = vec4(c, vColor.a);
})";

// Depth from the sun, for the shadow map.
const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uLightMvp;
void main() { gl_Position = uLightMvp * vec4(aPos, 1.0); })";

// Depth is written without any shader output, but OpenGL ES needs a fragment stage in a program
// that draws, so an empty one is linked.
const char* kDepthFs = R"(
void main() {})";

// The sky behind a view: a gradient from the horizon to the zenith, the sun and its glow, and
// clouds laid on a high flat layer; it fades into the fog colour at the horizon.
const char* kSkyVs = R"(
layout(location = 0) in vec2 aPos;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
// The way from the eye through a point of the far plane, not normalised: linear across the
// view, so each corner's is interpolated and only normalised per pixel.
out vec3 vDir;
void main() {
    vec4 far = uInvViewProj * vec4(aPos, 1.0, 1.0);
    vDir = far.xyz - uCamPos * far.w;
    gl_Position = vec4(aPos, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
})";

// The sun is s raised to 900, 60 and 6: a small disc, a halo and a wide glow. Dividing dir.xz by
// the height lays the clouds on a flat layer; the added 0.12 keeps that finite at the horizon,
// where smoothstep has faded the cover to nothing anyway. Full cover dims the sun to 20 percent.
// Below the horizon the colour darkens to 85 percent and stays there from h = -0.25 down.
const char* kSkyFs = R"(
in vec3 vDir;
uniform vec3 uSky;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uHorizon;
uniform sampler2D uClouds;
uniform float uCloudShift;
out vec4 frag;
void main() {
    vec3 dir = normalize(vDir);
    float h = dir.y;
    vec3 zenith = uSky * vec3(0.62, 0.74, 0.95);
    vec3 c = mix(uHorizon, zenith, pow(clamp(h, 0.0, 1.0), 0.55));
    if (h < 0.0) c = mix(uHorizon, uHorizon * 0.85, clamp(-h * 4.0, 0.0, 1.0));
    float s = max(dot(dir, -uSunDir), 0.0);
    // The three powers of s from one logarithm (what pow does for each).
    float ls = log2(max(s, 1e-30));
    vec3 sun = uSunColor * (exp2(ls * 900.0) * 6.0 + exp2(ls * 60.0) * 0.35 + exp2(ls * 6.0) * 0.12);
    if (h > 0.0) {
        vec2 uv = dir.xz / (h + 0.12) * 0.22 + vec2(uCloudShift, 0.0);
        float cover = texture(uClouds, uv).a * smoothstep(0.0, 0.2, h);
        vec3 cloud = mix(vec3(0.78, 0.8, 0.85), vec3(1.0), texture(uClouds, uv * 0.5 + 0.3).r) * (0.85 + 0.25 * s);
        c = mix(c, cloud, cover * 0.85);
        sun *= 1.0 - cover * 0.8;
    }
    frag = vec4(c + sun, 1.0);
})";

// Shared by world sprites, flares and the interface. The streams feed aPos two or three floats; GL
// fills the missing ones with 0, 0, 1, so an interface vertex gets z = 0. The fourth component is
// not read.
const char* kQuadVs = R"(
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMvp * vec4(aPos.xyz, 1.0);
})";

// A one-channel texture arrives in red alone and is used as coverage: the vertex gives the colour
// and the texel scales its alpha. Other textures are multiplied by the vertex colour, alpha
// included.
const char* kQuadFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaTex;
out vec4 frag;
void main() {
    vec4 t = texture(uTex, vUv);
    frag = uAlphaTex == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
})";

// The version line and precision for the context: desktop GL 3.3 core or OpenGL ES 3.0.
std::string withHeader(const char* src, const std::string& defines) {
    // Asked once and remembered, so the first call needs a current context and later contexts must
    // be of the same kind. The version line has to come first in the text, which is why the
    // defines go after it. ES has no default float precision in the fragment stage and none for
    // shadow samplers.
    static const bool es = [] {
        const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        return v && std::strstr(v, "OpenGL ES") != nullptr;
    }();
    return std::string(es ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2DShadow;\n" : "#version 330 core\n") + defines + src;
}

// Returns a shader the caller must delete, or 0 with the driver's message in err. A message longer
// than the buffer is cut and stays terminated.
GLuint compile(GLenum type, const char* src, std::string& err, const std::string& defines) {
    const std::string text = withHeader(src, defines);
    const char* p = text.c_str();
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        err = log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The shaders can be deleted as soon as the link is done: GL keeps an attached one until its
// program goes. On failure whatever was made so far is deleted, err holds the message and 0 is
// returned.
GLuint program(const char* vs, const char* fs, std::string& err, const std::string& defines = {}) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, err, defines);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, err, defines);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        err = log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Metres the still casters' shadow map reaches past the frame's square on every side: how far
// the square may follow the camera before that map is drawn again.
constexpr float kStillMargin = 8.f;

// The draw order's key for flat slabs: past any distance in a view.
constexpr float kFlatLast = 1e7f;

// Coarser copies of a mesh: its longest side in this many cells, finest first. A mesh is drawn
// with the coarsest whose cell spans at most kCellPixels pixels (texels in the shadow map), and
// whole when even the finest's would be larger; meshes under kCoarseFrom triangles always whole.
constexpr int kDetailCells[] = {32, 16, 8, 4};
// Must match the number of entries in kDetailCells; it also sizes the array of copies in GpuMesh.
constexpr int kDetailLevels = 4;
constexpr float kCellPixels = 3.f;
constexpr size_t kCoarseFrom = 200;

// Which coarser copy (index into kDetailCells) suits a mesh `diameter` pixels across; -1 whole.
int detailFor(float diameter) {
    // The limits are 96, 48, 24 and 12 pixels and the last one that fits wins. At 40 pixels the
    // first two fit, giving level 1 (16 cells); at 200, or at infinity, none does and the mesh is
    // drawn whole.
    int level = -1;
    for (int k = 0; k < kDetailLevels; ++k)
        if (diameter <= static_cast<float>(kDetailCells[k]) * kCellPixels) level = k;
    return level;
}

}  // namespace

// Types the renderer's members hold or capture: outside the unnamed namespace so the
// members' types need no internal linkage.
namespace glr {

// A view's frustum as six planes (inside where dot(xyz, p) + w >= 0).
struct Frustum {
    vec4 planes[6];
    explicit Frustum(const mat4& viewProj) {
        const auto row = [&](int r) { return vec4(viewProj[0][r], viewProj[1][r], viewProj[2][r], viewProj[3][r]); };
        for (int k = 0; k < 3; ++k) {
            planes[2 * k] = row(3) + row(k);
            planes[2 * k + 1] = row(3) - row(k);
        }
    }
    // c is the box's centre, e its half size. A box is refused when it lies wholly behind one
    // plane, so one past a corner may still be held: that costs a draw but loses nothing from the
    // picture.
    bool holds(const vec3& c, const vec3& e) const {
        for (const vec4& p : planes)
            if (glm::dot(vec3(p), c) + p.w + glm::dot(glm::abs(vec3(p)), e) < 0.f) return false;
        return true;
    }
};

// Texels of a map: x0, y0, x1, y1 (ends past the box).
using TexelRect = std::array<int, 4>;

// init passes the offsets of these fields to makeStream, and they reach aPos, aUv and aColor in
// kQuadVs by location.
struct QuadVertex {
    vec3 pos;
    vec2 uv;
    vec4 color;
};


}  // namespace glr
using glr::Frustum;
using glr::QuadVertex;
using glr::TexelRect;

// Owns the GL objects and whatever is carried from one frame to the next. The caches below hold
// weak pointers to their sources, so they do not keep a mesh or batch alive after the game drops
// it.
struct GlRenderer::Impl {
    RenderOptions options;
    GLuint quadProg = 0, depthProg = 0, skyProg = 0;
    GLuint quadVao = 0, quadVbo = 0, uiVao = 0, uiVbo = 0, skyVao = 0, skyVbo = 0;
    // The resolved frame (read back and shown) and, with anti-aliasing, the multisampled one
    // the scene is drawn into.
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    // Stays 0 without anti-aliasing; render then draws the scene straight into fbo and skips the
    // resolve.
    GLuint msFbo = 0, msColorRb = 0, msDepthRb = 0;
    // What the framebuffers were made for. ensureFramebuffer compares the wanted size and sample
    // count with these to decide whether to build them again.
    int fbW = 0, fbH = 0, fbSamples = 0;
    // A depth map of the sun's view.
    struct DepthMap {
        GLuint fbo = 0, tex = 0;
        int size = 0;
    };
    DepthMap shadowMap;  // what the frame samples
    DepthMap stillMap;   // the still casters' depth alone, kept between frames
    // What the still map holds: drawn again when the frame's square leaves it, the sun turns or
    // its casters change (a batch rebuilt, gained or lost).
    struct StillShadows {
        bool valid = false;
        vec3 lightDir{0.f};
        vec2 centre{0.f};  // the square's centre in the sun's view, on the texel grid
        // The light-space depth the map's range is centred on, and the metres one texel covers. A
        // change of texel makes the old grid useless, so the map is drawn again.
        float z = 0.f, texel = 0.f;
        int size = 0;
        // Each batch with the indices it casts, by address; the weak pointer tells a batch at a
        // reused address from the one drawn.
        std::vector<std::pair<const StaticBatch*, uint32_t>> casters;
        std::vector<std::weak_ptr<const StaticBatch>> drawn;
        // Texels of the frame's map the moving casters covered (x0, y0, x1, y1 each): one box per
        // cluster of casters, so cars spread over the square do not copy the whole map back.
        std::vector<TexelRect> dirty;
    } still;
    // World position to shadow map coordinates: u, v and the depth to compare, each in 0..1.
    mat4 shadowMat{1.f};
    vec4 shadowRect{0.f, 0.f, 1.f, 1.f};
    // The frame's shadowed square in the sun's view (when shadowReady): a draw wholly outside it
    // is shadowed nowhere.
    mat4 shadowView{1.f};
    vec2 shadowLo{0.f}, shadowHi{0.f};
    // False from the start of a shadow pass until its map is complete, and for a whole frame
    // without shadows. While false, shadowed refuses every box and the shaders get uShadowOn = 0.
    bool shadowReady = false;
    // Set once a frame is complete and cleared when the framebuffers are rebuilt, since new
    // storage holds no picture. readPixels depends on it.
    bool framed = false;
    uint64_t frame = 0;

    // A vao of 0 means the GL objects are not made yet; a count of 0 means there is nothing to
    // draw, and the callers skip the draw.
    struct GpuBuffers {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    // The GPU copy of one mesh. It is current when the version matches and source still points to
    // the same mesh: the map is keyed by address, and a new mesh may be given the address of a
    // freed one.
    struct GpuMesh : GpuBuffers {
        uint32_t version = 0;
        std::weak_ptr<const Mesh> source;
        uint64_t lastUsed = 0;
        // The coarser copies (kDetailCells), made when first asked for at this version; one that
        // would save little is left empty and the mesh drawn whole.
        struct Coarse : GpuBuffers {
            bool made = false, none = false;
        } coarse[kDetailLevels];
    };
    std::map<const Mesh*, GpuMesh> meshes;
    struct GpuBatch : GpuBuffers {
        bool byUv = false, byAxes = false, glossy = false;  // what its members' surfaces need
        std::weak_ptr<const StaticBatch> source;
    };
    std::map<const StaticBatch*, GpuBatch> batches;
    RenderStats stats;
    // A batch's members in the order a view draws them (kept between frames for their storage).
    std::vector<std::pair<float, uint32_t>> spanOrder;
    // Parallel arrays for glMultiDrawElements: entry k of each describes the same member, the
    // starts being byte offsets into the index buffer.
    std::vector<GLsizei> spanCounts;
    std::vector<const void*> spanStarts;
    std::map<std::string, std::pair<GLuint, bool>> textures;  // name -> (texture, alpha only)

    // The mesh program in its variants (see PATHS, GLOSS, SHADOW and BATCHES in the shaders):
    // index ((paths * 2 + gloss) * 2 + shadow) * 2 + batch; the last is the general one (every
    // path, gloss and shadow, batch or mesh by a uniform) that comparisons draw with.
    struct MeshProgram {
        GLuint id = 0;
        GLint mModel = -1, mViewProj = -1, mNormalMat = -1, mColor = -1, mLightDir = -1, mLightColor = -1, mAmbient = -1,
              mCamPos = -1, mFogColor = -1, mFogRange = -1, mFogOn = -1, mUnlit = -1, mScale = -1, mShadowMat = -1, mTex = -1,
              mMapping = -1, mTile = -1, mGloss = -1, mShadowOn = -1, mShadowMap = -1, mShadowRect = -1, mSurfaces = -1, mBatch = -1;
        uint64_t stamp = 0;  // the view whose uniforms it holds
    };
    // Three path choices times gloss, shadow and batch on or off make 3 * 2 * 2 * 2 = 24 fitted
    // programs, indices 0 to 23, and the general one takes index 24.
    static constexpr int kMeshPrograms = 25;
    static constexpr int kGeneralProgram = 24;
    MeshProgram meshProgs[kMeshPrograms];
    MeshProgram* mp = meshProgs;  // in use
    // The view the mesh programs draw, for the uniforms of one first used in it.
    uint64_t viewStamp = 0;
    // Borrowed from the caller by setMeshState, so they are good only while that view is being
    // drawn.
    const SceneDrawList* viewList = nullptr;
    const ViewDraw* viewDraw = nullptr;
    mat4 viewProjection{1.f};
    // Uniform locations.
    GLint qMvp = -1, qTex = -1, qAlpha = -1;
    GLint dMvp = -1;
    GLint sInvViewProj = -1, sCamPos = -1, sSky = -1, sSunDir = -1, sSunColor = -1, sHorizon = -1, sClouds = -1, sShift = -1;

    // GL ignores the name 0 when deleting, so this also works after an init that stopped halfway
    // or when no frame was drawn.
    ~Impl() {
        for (auto& [k, m] : meshes) release(m);
        for (auto& [k, b] : batches) release(b);
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.first);
        releaseFramebuffers();
        for (DepthMap* map : {&shadowMap, &stillMap}) {
            if (map->fbo) glDeleteFramebuffers(1, &map->fbo);
            if (map->tex) glDeleteTextures(1, &map->tex);
        }
        GLuint bufs[] = {quadVbo, uiVbo, skyVbo};
        glDeleteBuffers(3, bufs);
        GLuint vaos[] = {quadVao, uiVao, skyVao};
        glDeleteVertexArrays(3, vaos);
        for (GLuint p : {quadProg, depthProg, skyProg})
            if (p) glDeleteProgram(p);
        for (const MeshProgram& p : meshProgs)
            if (p.id) glDeleteProgram(p.id);
    }

    // Names and count go back to 0, which is what upload and fill read as not made yet, so the
    // same entry can be filled again.
    static void releaseBuffers(GpuBuffers& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m.vao = m.vbo = m.ibo = 0;
        m.count = 0;
    }
    static void release(GpuBatch& b) {
        releaseBuffers(b);
        b = GpuBatch{};
    }
    // The coarser copies go first: the assignment at the end overwrites their names, and GL
    // objects still alive by then could no longer be deleted.
    static void release(GpuMesh& m) {
        for (GpuMesh::Coarse& c : m.coarse) releaseBuffers(c);
        releaseBuffers(m);
        m = GpuMesh{};
    }

    // A batch never changes once built (a changed one is a new batch), so it is uploaded once.
    GpuBatch& upload(const std::shared_ptr<const StaticBatch>& batch) {
        GpuBatch& g = batches[batch.get()];
        // The map is keyed by address, so a hit alone proves nothing: a new batch may sit where a
        // freed one was. The weak pointer tells them apart, and on a mismatch the old GL objects
        // are filled with the new batch's data.
        if (g.vao && g.source.lock() == batch) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.source = batch;
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch->vertices.size() * sizeof(BatchVertex)),
                     batch->vertices.data(), GL_STATIC_DRAW);
        // The index buffer's binding is recorded in the bound vertex array, so later draws need to
        // bind the vertex array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch->indices.size() * sizeof(uint32_t)),
                     batch->indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(BatchVertex);
        // The locations 0 to 6 are those kMeshVs declares; a change to BatchVertex or to the
        // shader's inputs has to be made in both.
        const auto attrib = [&](GLuint loc, GLint n, size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        };
        attrib(0, 3, offsetof(BatchVertex, pos));
        attrib(1, 3, offsetof(BatchVertex, normal));
        attrib(2, 2, offsetof(BatchVertex, uv));
        attrib(3, 3, offsetof(BatchVertex, obj));
        attrib(4, 3, offsetof(BatchVertex, objNormal));
        attrib(5, 4, offsetof(BatchVertex, color));
        attrib(6, 4, offsetof(BatchVertex, surface));
        glBindVertexArray(0);
        g.count = static_cast<GLsizei>(batch->indices.size());
        for (const BatchVertex& v : batch->vertices) {
            // surface.w packs mapping + 4 for an unlit member: 6 means mapping 2 and unlit. The
            // flags gathered here let drawBatch pick the leanest program that still suits every
            // member.
            const int mapping = static_cast<int>(v.surface.w + 0.5f) % 4;
            (mapping == 0 ? g.byUv : g.byAxes) = true;
            g.glossy = g.glossy || v.surface.z > 0.f;
        }
        return g;
    }

    // The names are zeroed so a second call, from the destructor after a rebuild for instance,
    // deletes nothing twice.
    void releaseFramebuffers() {
        GLuint fbs[] = {fbo, msFbo};
        glDeleteFramebuffers(2, fbs);
        GLuint rbs[] = {colorRb, depthRb, msColorRb, msDepthRb};
        glDeleteRenderbuffers(4, rbs);
        fbo = msFbo = colorRb = depthRb = msColorRb = msDepthRb = 0;
    }

    // Recognises rasterisers that run on the CPU by their name, once per run. The automatic
    // anti-aliasing setting uses it, since extra samples cost far more there.
    static bool softwareRasteriser() {
        static const bool soft = [] {
            const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            const std::string name = r ? r : "";
            return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                   name.find("SwiftShader") != std::string::npos;
        }();
        return soft;
    }

    void ensureFramebuffer(int w, int h) {
        // A negative setting means automatic: none on a software rasteriser, 4 samples elsewhere.
        // A given number is capped at 8, then at what the context supports, and a result of 1
        // counts as none.
        int samples = options.msaa < 0 ? (softwareRasteriser() ? 0 : 4) : std::min(options.msaa, 8);
        if (samples > 0) {
            GLint maxSamples = 0;
            glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
            samples = std::min(samples, static_cast<int>(maxSamples));
            if (samples < 2) samples = 0;
        }
        // The usual case: nothing changed since the last frame. The comparison uses the sample
        // count after capping, so a setting above the context's limit does not cause a rebuild
        // every frame.
        if (fbo && w == fbW && h == fbH && samples == fbSamples) return;
        releaseFramebuffers();
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colorRb);
        glGenRenderbuffers(1, &depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
        // The multisampled colour buffer has the same RGBA8 format, because OpenGL ES resolves
        // samples only between buffers of equal format.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        if (samples > 0) {
            glGenFramebuffers(1, &msFbo);
            glGenRenderbuffers(1, &msColorRb);
            glGenRenderbuffers(1, &msDepthRb);
            glBindRenderbuffer(GL_RENDERBUFFER, msColorRb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, msDepthRb);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColorRb);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepthRb);
            // Drops back to the plain framebuffer made above. Setting options.msaa to 0 as well
            // keeps the next frame from asking for samples again, which would rebuild and fail
            // each time.
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                Log::line("renderer: no multisampled frame on this context: drawn without anti-aliasing");
                glDeleteFramebuffers(1, &msFbo);
                GLuint rbs[] = {msColorRb, msDepthRb};
                glDeleteRenderbuffers(2, rbs);
                msFbo = msColorRb = msDepthRb = 0;
                samples = 0;
                options.msaa = 0;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        fbW = w;
        fbH = h;
        fbSamples = samples;
        framed = false;
    }

    static void ensureDepthMap(DepthMap& map, int size) {
        // New storage has no defined content. renderShadowMap copes with that: a new size makes it
        // draw the still map again and mark the whole frame map for copying, and a switch from
        // uncached drawing marks it whole too.
        if (map.tex && size == map.size) return;
        if (!map.tex) {
            glGenTextures(1, &map.tex);
            glGenFramebuffers(1, &map.fbo);
        }
        glBindTexture(GL_TEXTURE_2D, map.tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // OpenGL ES 3.0 has no border colour to return outside the map, so look-ups are clamped
        // and the shader itself treats points outside the shadowed square as lit.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With comparison on, a look-up returns how much of the sample is lit instead of a depth,
        // and the linear filter blends four such answers into a soft edge.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map.tex, 0);
        // There is no colour attachment. Desktop GL 3.3 counts a framebuffer as incomplete when
        // its draw or read buffer names one that is missing.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        map.size = size;
    }

    GpuMesh& upload(const std::shared_ptr<const Mesh>& mesh) {
        GpuMesh& g = meshes[mesh.get()];
        // Stamped before the early return, so a mesh that is drawn without changing is not swept
        // away as unused.
        g.lastUsed = frame;
        if (g.vao && g.version == mesh->version && g.source.lock() == mesh) return g;
        g.source = mesh;
        g.version = mesh->version;
        // Copies made from the old version would show the old shape. They are dropped here and
        // made again when a draw next asks for that level.
        for (GpuMesh::Coarse& c : g.coarse) {
            releaseBuffers(c);
            c.made = c.none = false;
        }
        fill(g, *mesh);
        return g;
    }

    // The buffers to draw a mesh with when it spans `diameter` pixels (or shadow texels).
    GpuBuffers& detail(const std::shared_ptr<const Mesh>& mesh, float diameter) {
        GpuMesh& g = upload(mesh);
        // kCoarseFrom counts triangles, three indices each: below 600 indices a mesh is drawn
        // whole at any size, since there is little to save.
        const int k = options.detailLevels && mesh->indices.size() >= kCoarseFrom * 3 ? detailFor(diameter) : -1;
        if (k < 0) return g;
        GpuMesh::Coarse& c = g.coarse[k];
        if (!c.made) {
            // Marked before the attempt, so a mesh that yields no useful copy is simplified once
            // for this version and not on every draw.
            c.made = true;
            const std::shared_ptr<Mesh> coarse = coarseMesh(*mesh, kDetailCells[k]);
            c.none = !coarse;
            if (coarse) fill(c, *coarse);
        }
        return c.none ? static_cast<GpuBuffers&>(g) : c;
    }

    static void fill(GpuBuffers& g, const Mesh& m) {
        // The GL objects are made on the first fill only; a new version of the mesh puts fresh
        // data into the same ones, so draws keep the same names.
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        const Mesh* mesh = &m;
        const size_t n = mesh->vertices.size();
        constexpr size_t kStride = 8;
        // Eight floats per vertex: position at 0, normal at 3, uv at 6. A mesh with fewer normals
        // or uvs than vertices is filled up with a normal pointing up and a uv of 0, so the
        // shader's inputs are there for each vertex.
        std::vector<float> data(n * kStride);
        for (size_t i = 0; i < n; ++i) {
            const vec3 p = mesh->vertices[i];
            const vec3 nn = i < mesh->normals.size() ? mesh->normals[i] : vec3(0.f, 1.f, 0.f);
            const vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : vec2(0.f);
            std::memcpy(&data[i * kStride], &p, sizeof p);
            std::memcpy(&data[i * kStride + 3], &nn, sizeof nn);
            std::memcpy(&data[i * kStride + 6], &uv, sizeof uv);
        }
        // Indices that point past the vertices would read outside the buffer: drop those triangles.
        std::vector<uint32_t> idx;
        idx.reserve(mesh->indices.size());
        // The bound also leaves out a last triangle with fewer than three indices.
        for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
            const uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
            if (a < n && b < n && c < n) idx.insert(idx.end(), {a, b, c});
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_DYNAMIC_DRAW);
        const GLsizei stride = kStride * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glBindVertexArray(0);
        // Counted after the dropping, so it may be smaller than the mesh's own index count, or 0
        // when no triangle is left.
        g.count = static_cast<GLsizei>(idx.size());
    }

    // Frees the GPU side of batches and meshes whose source is gone, and of meshes not drawn for
    // more than 600 frames, about ten seconds at 60 a second. Such a mesh is simply uploaded again
    // if it comes back. Textures are not swept: they stay until the renderer is destroyed.
    void collectGarbage() {
        for (auto it = batches.begin(); it != batches.end();) {
            if (it->second.source.expired()) {
                release(it->second);
                it = batches.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.source.expired() || frame - it->second.lastUsed > 600) {
                release(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Uploads a picture on first use and answers from the map after that, so later changes to the
    // pixels are not seen. An upload leaves the new texture bound to the active unit; callers bind
    // the returned name themselves either way.
    std::pair<GLuint, bool> texture(const std::string& name) {
        auto it = textures.find(name);
        if (it != textures.end()) return it->second;
        const TextureData& t = Textures::get(name);
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // GL expects rows padded to four bytes by default. The pixels are packed, and a
        // one-channel row 5 wide is just 5 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const bool alpha = t.channels == 1;
        glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_R8 : GL_RGBA8, t.width, t.height, 0, alpha ? GL_RED : GL_RGBA,
                     GL_UNSIGNED_BYTE, t.pixels.data());
        // Tiled pictures repeat and shrink into the distance, so they get mipmaps. The others are
        // clamped, which keeps one edge from bleeding into the opposite one, and must set a filter
        // without mipmaps: GL's default filter wants them, and the texture would be incomplete.
        if (t.tiled) {
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        return textures[name] = {id, alpha};
    }

    // Sets up a vertex array for a buffer refilled at each use. glVertexAttribPointer records the
    // buffer bound at the time, so later code only has to put new data into vbo and bind vao.
    // Locations 0, 1 and 2 are those of kQuadVs.
    void makeStream(GLuint& vao, GLuint& vbo, int posComponents, GLsizei stride, size_t uvOffset, size_t colorOffset) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, posComponents, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(uvOffset));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(colorOffset));
        glBindVertexArray(0);
    }

    // Draws runs of textured triangles from a vertex array already filled.
    void drawRuns(GLuint vao, const std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>>& runs) {
        glBindVertexArray(vao);
        glActiveTexture(GL_TEXTURE0);
        // Each range is a first vertex and a vertex count. The quad program must already be in
        // use, since uAlphaTex is set here per texture, and so must the blending the caller wants.
        for (const auto& [tex, range] : runs) {
            if (!range.second) continue;
            const auto [id, alpha] = texture(tex);
            glBindTexture(GL_TEXTURE_2D, id);
            glUniform1i(qAlpha, alpha ? 1 : 0);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(range.first), static_cast<GLsizei>(range.second));
            ++stats.otherDrawCalls;
        }
        glBindVertexArray(0);
    }

    // Normalising a zero vector would spread NaN through matrices and shading, so a missing
    // direction counts as straight down.
    static vec3 lightDir(const SceneDrawList& d) {
        return glm::length(d.lightDirection) > 1e-6f ? glm::normalize(d.lightDirection) : vec3(0.f, -1.f, 0.f);
    }

    // Unlit meshes and those with any transparency do not cast: their shadow would come out as
    // solid as an opaque mesh's.
    static bool casts(const MeshDraw& m) { return !m.unlit && m.color.a >= 1.f; }

    // Where the sun's view of the frame's shadowed square lies: light-space centre (x, y, and
    // the depth of the focus) and half side, metres.
    struct SunSquare {
        mat4 view{1.f};
        vec3 centre{0.f};
        float half = 0.f;
        // lc is a sphere's centre in the light's space and r its radius. The sphere is tested by
        // its bounding square, and touching the edge counts as overlap.
        bool overlaps(const vec3& lc, float r) const {
            return !(lc.x + r < centre.x - half || lc.x - r > centre.x + half || lc.y + r < centre.y - half || lc.y - r > centre.y + half);
        }
        mat4 viewProj() const {
            // The light looks down -z, so near and far are negated: with centre.z = -10 they are
            // -240 and 260. That keeps casters up to 250 m on either side of the focus, toward the
            // sun or away from it.
            const float depth = 250.f;
            return glm::ortho(centre.x - half, centre.x + half, centre.y - half, centre.y + half, -centre.z - depth,
                              -centre.z + depth) * view;
        }
    };

    // Meshes drawn one by one into the bound map, culled to `sq`; each one's footprint in the
    // map (texels of a map of `size` over `map`) joins `cover` when it is given.
    void drawMeshCasters(const SceneDrawList& d, const SunSquare& sq, const mat4& lightViewProj, const SunSquare& map, int size,
                         std::vector<TexelRect>* cover) {
        const float texel = 2.f * map.half / static_cast<float>(size);
        const glm::mat3 lv(sq.view);
        // In a culled list, a moving caster whose shadow reaches no view is left out: its box
        // swept along the light down to the lowest thing any view shows.
        std::vector<Frustum> frusta;
        // Stays infinite when the test is skipped or no view shows anything; shadowSeen then keeps
        // every caster.
        float lowest = INFINITY;
        const vec3 ld = lightDir(d);
        // The sweep divides by the light's downward part, so with the sun close to the horizon
        // shadows would grow too long for the test to be of use. Those frames, and lists built
        // without culling, draw every caster in the square.
        if (d.culled && ld.y < -0.05f) {
            for (const ViewDraw& v : d.views) frusta.emplace_back(v.proj * v.view);
            const auto seen = [&](const vec3& c, const vec3& e) {
                for (const Frustum& f : frusta)
                    if (f.holds(c, e)) return true;
                return false;
            };
            for (const MeshDraw& m : d.meshes) {
                vec3 c, e;
                worldBox(m.model, m.mesh->bounds, c, e);
                if (seen(c, e)) lowest = std::min(lowest, c.y - e.y);
            }
            for (const auto& b : d.batches)
                if (seen(b->center, b->extents)) lowest = std::min(lowest, b->center.y - b->extents.y);
        }
        const auto shadowSeen = [&](const vec3& c, const vec3& e) {
            if (!std::isfinite(lowest)) return true;
            // How far along the light the box's top travels to reach the lowest height: a top at 4
            // m, the lowest at 0 and ld.y = -0.8 give 5 m. A box already below that height is
            // swept by nothing.
            const float along = std::clamp((c.y + e.y - lowest) / -ld.y, 0.f, 250.f);
            // One box around the start and the end of the sweep. It is larger than the true sweep,
            // so a shadow in sight is not missed.
            const vec3 lo = glm::min(c - e, c - e + ld * along), hi = glm::max(c + e, c + e + ld * along);
            for (const Frustum& f : frusta)
                if (f.holds((lo + hi) * 0.5f, (hi - lo) * 0.5f)) return true;
            return false;
        };
        for (const MeshDraw& m : d.meshes) {
            if (!casts(m)) continue;
            // Bounding sphere against the square, in the light's frame.
            const Bounds& b = m.mesh->bounds;
            const vec3 c = vec3(m.model * vec4(b.center, 1.f));
            // Radius of a sphere around the scaled box. It does not depend on the mesh's rotation,
            // so the same test works in the light's space.
            const float r = glm::length(b.extents * axisScale(m.model));
            if (r > sq.half * 1.5f) continue;  // ground and road slabs: they receive, casting adds nothing
            const vec3 lc = vec3(sq.view * vec4(c, 1.f));
            if (!sq.overlaps(lc, r)) continue;
            vec3 wc, we;
            worldBox(m.model, b, wc, we);
            if (!shadowSeen(wc, we)) continue;
            // The detail is chosen by the mesh's width in shadow texels, not in pixels of the
            // view, so the same mesh may use different copies in the two passes.
            const GpuBuffers& g = detail(m.mesh, 2.f * r / texel);
            if (!g.count) continue;
            const mat4 mvp = lightViewProj * m.model;
            glUniformMatrix4fv(dMvp, 1, GL_FALSE, &mvp[0][0]);
            glBindVertexArray(g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
            ++stats.shadowDrawCalls;
            stats.shadowTriangles += g.count / 3;
            if (!cover) continue;
            // The box's half size along the light's axes: each world axis adds the absolute value
            // of its share. Subtracting the map's lower corner then gives metres from that corner,
            // and dividing by texel gives map coordinates.
            const vec3 le = glm::abs(lv[0]) * we.x + glm::abs(lv[1]) * we.y + glm::abs(lv[2]) * we.z;
            const vec3 lo = vec3(sq.view * vec4(wc, 1.f)) - le - (map.centre - vec3(map.half)), hi = lo + 2.f * le;
            // A texel past the box either side: rasterising may reach the next texel's centre.
            const auto at = [&](float v) { return static_cast<int>(std::clamp(v / texel, -1.f, static_cast<float>(size) + 1.f)); };
            // The end lies one past the last texel. A box from 10.4 to 14.7 becomes 10 and 14,
            // then 9 to 16 with the margin. A footprint wholly off the map ends up empty and
            // addRect drops it.
            addRect(*cover, {std::clamp(at(lo.x) - 1, 0, size), std::clamp(at(lo.y) - 1, 0, size), std::clamp(at(hi.x) + 2, 0, size),
                             std::clamp(at(hi.y) + 2, 0, size)});
        }
    }

    // Joins a box to a set of boxes, merged with any it overlaps or nearly touches (a car's body
    // and wheels become one box), so the set stays small.
    static void addRect(std::vector<TexelRect>& rects, TexelRect r) {
        if (r[2] <= r[0] || r[3] <= r[1]) return;
        constexpr int kNear = 4;
        // After a merge the grown box may reach boxes it missed before, so the search starts over;
        // each merge shortens the list, so it ends. Boxes up to 4 texels apart are joined: one
        // ending at 10 and one starting at 13 become a single box.
        for (bool merged = true; merged;) {
            merged = false;
            for (size_t i = 0; i < rects.size(); ++i) {
                const TexelRect& o = rects[i];
                if (o[0] > r[2] + kNear || r[0] > o[2] + kNear || o[1] > r[3] + kNear || r[1] > o[3] + kNear) continue;
                // The union is taken before the erase, because o refers to an element of the
                // vector being changed.
                r = {std::min(r[0], o[0]), std::min(r[1], o[1]), std::max(r[2], o[2]), std::max(r[3], o[3])};
                rects.erase(rects.begin() + static_cast<long>(i));
                merged = true;
                break;
            }
        }
        rects.push_back(r);
    }

    // Batches: the size rule per member (the ones too large to cast sort last), the square
    // tested against the batch's box.
    template <class F>
    static void forEachBatchCaster(const SceneDrawList& d, const SunSquare& sq, float maxRadius, F&& f) {
        for (const auto& b : d.batches) {
            // This many indices from the start of the batch's buffer belong to members small
            // enough to cast; a count of 0 means none of them is.
            const GLsizei count = static_cast<GLsizei>(b->casterIndices(maxRadius));
            if (!count) continue;
            if (!sq.overlaps(vec3(sq.view * vec4(b->center, 1.f)), glm::length(b->extents))) continue;
            f(b, count);
        }
    }

    // Draws the first count indices of the batch. Its vertices are in world space, so dMvp must
    // hold the light's matrix alone, without a model matrix.
    void drawBatchCaster(const std::shared_ptr<const StaticBatch>& b, GLsizei count) {
        GpuBatch& g = upload(b);
        glBindVertexArray(g.vao);
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
        ++stats.shadowDrawCalls;
        stats.shadowTriangles += count / 3;
    }

    // Sets up a depth-only pass; the caller sets dMvp next and turns the polygon offset off
    // afterwards. Scissor and depth mask are set before the clear because glClear obeys both.
    // Faces are drawn from both sides, so open surfaces cast whichever way they face the sun. The
    // offset pushes the stored depth away from the light, which keeps lit surfaces from shadowing
    // themselves. With clear false the pass draws on top of depth already in the map.
    void beginDepthPass(const DepthMap& map, bool clear) {
        glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
        glViewport(0, 0, map.size, map.size);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        if (clear) glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.f);
        glUseProgram(depthProg);
    }

    // GL copies depth only between equal formats and without scaling, so both maps must come from
    // ensureDepthMap and each rectangle is used for source and target alike. The scissor test
    // would cut the copy and is switched off first.
    static void copyDepth(const DepthMap& from, const DepthMap& to, const std::vector<TexelRect>& rects) {
        if (rects.empty()) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
        glDisable(GL_SCISSOR_TEST);
        for (const TexelRect& r : rects)
            if (r[2] > r[0] && r[3] > r[1]) glBlitFramebuffer(r[0], r[1], r[2], r[3], r[0], r[1], r[2], r[3], GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }

    // The sun's depth over a square that follows the first view: most of it ahead of the
    // camera, where the player looks. Meshes outside it, lamps and see-through ones cast nothing.
    // The still casters (the batches) are drawn into a map of their own over a square a margin
    // wider, kept while the frame's square stays inside it; each frame copies it back over what
    // the moving casters covered the frame before and draws those again. The texel grid is the
    // same either way, so the picture is too.
    void renderShadowMap(const SceneDrawList& d) {
        shadowReady = false;
        if (!options.shadows || d.views.empty() || glm::length(d.lightColor) < 1e-3f) {
            // Forgetting the still map also lets go of its weak pointers. The next frame with
            // shadows finds it invalid, draws it anew and copies it whole.
            still = StillShadows{};
            return;
        }
        const ViewDraw& v = d.views.front();
        // The third column of the inverse view is the eye's backward axis, hence the minus sign.
        const vec3 fwd = -vec3(glm::inverse(v.view)[2]);
        const float half = std::max(options.shadowRange, 5.f);
        // Only the level part of the direction counts, and the tiny x keeps it from being zero
        // when the camera looks straight up or down. With a range of 50 m the square's centre lies
        // 30 m ahead.
        vec3 focus = v.position + glm::normalize(vec3(fwd.x, 0.f, fwd.z) + vec3(1e-4f, 0.f, 0.f)) * (half * 0.6f);
        focus.y = v.position.y - 3.f;
        const vec3 ld = lightDir(d);
        // lookAt needs an up vector that is not parallel to the view direction, which world up
        // nearly is under a high sun.
        const vec3 up = std::abs(ld.y) > 0.95f ? vec3(0.f, 0.f, 1.f) : vec3(0.f, 1.f, 0.f);
        SunSquare sq;
        // Placed at the world's origin and not at the camera, so the light's space turns with the
        // sun but does not move with the viewer. The snapping below and the comparison with the
        // kept square both need that fixed grid.
        sq.view = glm::lookAt(vec3(0.f), ld, up);
        sq.half = half;
        // Move the square in whole texels so the edges of shadows do not crawl as it follows.
        const int size = std::clamp(options.shadowSize, 256, 4096);
        const float texel = 2.f * half / static_cast<float>(size);
        sq.centre = vec3(sq.view * vec4(focus, 1.f));
        // With texels of 0.05 m a centre at 1.23 falls to 1.20, and it stays there until the
        // camera has moved into the next texel.
        sq.centre.x = std::floor(sq.centre.x / texel) * texel;
        sq.centre.y = std::floor(sq.centre.y / texel) * texel;
        // Moves clip coordinates from -1..1 to 0..1, the range of texture coordinates and stored
        // depth.
        const mat4 bias = glm::translate(mat4(1.f), vec3(0.5f)) * glm::scale(mat4(1.f), vec3(0.5f));
        const float maxRadius = half * 1.5f;
        shadowView = sq.view;
        shadowLo = vec2(sq.centre) - half;
        shadowHi = vec2(sq.centre) + half;

        if (!options.shadowCache) {
            // The frame's map is drawn over: all of it is copied back when the cache is next used.
            still.dirty.assign(1, {0, 0, still.size, still.size});
            ensureDepthMap(shadowMap, size);
            const mat4 lightViewProj = sq.viewProj();
            shadowMat = bias * lightViewProj;
            shadowRect = vec4(0.f, 0.f, 1.f, 1.f);
            beginDepthPass(shadowMap, true);
            drawMeshCasters(d, sq, lightViewProj, sq, size, nullptr);
            // drawMeshCasters leaves the last mesh's matrix in dMvp. The batches are in world
            // space and need the light's own matrix back.
            glUniformMatrix4fv(dMvp, 1, GL_FALSE, &lightViewProj[0][0]);
            forEachBatchCaster(d, sq, maxRadius, [&](const auto& b, GLsizei count) { drawBatchCaster(b, count); });
            glBindVertexArray(0);
            glDisable(GL_POLYGON_OFFSET_FILL);
            shadowReady = true;
            return;
        }

        // The kept square: the margin is whole texels, so both grids line up.
        const int margin = static_cast<int>(std::ceil(kStillMargin / texel));
        // With a half side of 64 m and 2048 texels, a texel is 0.0625 m: the 8 m margin is 128
        // texels, the map 2304 wide and reach is 8 m again.
        const int mapSize = size + 2 * margin;
        const float reach = static_cast<float>(margin) * texel;
        ensureDepthMap(stillMap, mapSize);
        ensureDepthMap(shadowMap, mapSize);
        const bool sameSun = still.valid && still.lightDir == ld && still.texel == texel && still.size == mapSize;
        // The frame's square fits in the kept one while the centres are at most reach apart. The
        // depth is checked as well, because the map's depth range is centred on the kept z: after
        // 25 m up or down it is centred anew.
        const bool inside = sameSun && std::abs(sq.centre.x - still.centre.x) <= reach &&
                            std::abs(sq.centre.y - still.centre.y) <= reach && std::abs(sq.centre.z - still.z) <= 25.f;
        SunSquare kept;
        kept.view = sq.view;
        kept.half = half + reach;
        if (inside) {
            kept.centre = vec3(still.centre, still.z);
        } else {
            // Ahead of the square, the way it left the last one, so the next one lasts longer.
            const vec2 lead = sameSun ? glm::clamp(vec2(sq.centre) - still.centre, vec2(-0.9f * reach), vec2(0.9f * reach)) : vec2(0.f);
            // Rounded to the texel grid, or the two maps would not line up. With a reach of 8 m
            // and a move of 8.1 m the lead is 7.2 m, so the camera can go on about 15 m the same
            // way before the next redraw. Staying under the full reach keeps the frame's square
            // inside the new one.
            const vec2 c = glm::round((vec2(sq.centre) + lead) / texel) * texel;
            kept.centre = vec3(c, sq.centre.z);
        }
        std::vector<std::pair<const StaticBatch*, uint32_t>> casters;
        forEachBatchCaster(d, kept, maxRadius, [&](const auto& b, GLsizei count) { casters.push_back({b.get(), static_cast<uint32_t>(count)}); });
        // Sorted by address, so the same batches in another list order still compare equal to the
        // stored ones.
        std::sort(casters.begin(), casters.end());
        bool same = inside && casters == still.casters;
        // Equal addresses and counts are not enough: a batch may have been freed and another one
        // built in its place. An expired weak pointer shows that something drawn into the map no
        // longer exists.
        for (size_t i = 0; same && i < still.drawn.size(); ++i) same = !still.drawn[i].expired();
        const mat4 lightViewProj = kept.viewProj();
        if (!same) {
            beginDepthPass(stillMap, true);
            glUniformMatrix4fv(dMvp, 1, GL_FALSE, &lightViewProj[0][0]);
            still.drawn.clear();
            forEachBatchCaster(d, kept, maxRadius, [&](const auto& b, GLsizei count) {
                drawBatchCaster(b, count);
                still.drawn.push_back(b);
            });
            ++stats.stillShadowDraws;
            still.valid = true;
            still.lightDir = ld;
            still.centre = vec2(kept.centre);
            still.z = kept.centre.z;
            still.texel = texel;
            still.size = mapSize;
            still.casters = std::move(casters);
            // The still map has new content, so the frame's map takes over all of it and not just
            // the texels the moving casters touched.
            still.dirty.assign(1, {0, 0, mapSize, mapSize});
        }
        // The order matters here. The texels covered in the last frame get their still depth back,
        // the list is emptied, and then the moving casters are drawn without a clear while their
        // new footprints are noted for the next frame. Drawing first would wipe out this frame's
        // shadows.
        copyDepth(stillMap, shadowMap, still.dirty);
        still.dirty.clear();
        beginDepthPass(shadowMap, false);
        drawMeshCasters(d, sq, lightViewProj, kept, mapSize, &still.dirty);
        glBindVertexArray(0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        shadowMat = bias * lightViewProj;
        // The frame's square as a fraction of the kept one. With half sides of 64 and 72 m and
        // equal centres, lo is 8 / 144, about 0.056, and the square spans 64 / 72, about 0.889,
        // ending near 0.944.
        const vec2 lo = (vec2(sq.centre) - half - (vec2(kept.centre) - kept.half)) / (2.f * kept.half);
        shadowRect = vec4(lo, lo + half / kept.half);
        shadowReady = true;
    }

    // Whether any of a world box can take the sun's shadow this frame (a texel's margin).
    bool shadowed(const vec3& c, const vec3& e) const {
        if (!shadowReady) return false;
        const glm::mat3 lv(shadowView);
        const vec3 lc = vec3(shadowView * vec4(c, 1.f));
        // The box's half size along the light's two sideways axes, widened by half a metre, so a
        // box just past the border still gets the program that looks the shadow up.
        const vec2 le = vec2(glm::abs(lv[0]) * e.x + glm::abs(lv[1]) * e.y + glm::abs(lv[2]) * e.z) + 0.5f;
        return lc.x + le.x >= shadowLo.x && lc.x - le.x <= shadowHi.x && lc.y + le.y >= shadowLo.y && lc.y - le.y <= shadowHi.y;
    }

    void drawSky(const SceneDrawList& d, const ViewDraw& v, const mat4& viewProj) {
        glUseProgram(skyProg);
        const mat4 inv = glm::inverse(viewProj);
        glUniformMatrix4fv(sInvViewProj, 1, GL_FALSE, &inv[0][0]);
        glUniform3fv(sCamPos, 1, &v.position[0]);
        glUniform3fv(sSky, 1, &d.skyColor[0]);
        const vec3 ld = lightDir(d);
        glUniform3fv(sSunDir, 1, &ld[0]);
        const vec3 sun = glm::length(d.lightColor) > 1e-3f ? d.lightColor : vec3(0.f);
        glUniform3fv(sSunColor, 1, &sun[0]);
        // Under fog the horizon takes the fog's colour, so distant meshes blend into it. Without
        // fog it is the sky's colour moved 35 percent toward white.
        const vec3 horizon = d.fog ? d.fogColor : glm::mix(d.skyColor, vec3(1.f), 0.35f);
        glUniform3fv(sHorizon, 1, &horizon[0]);
        glUniform1f(sShift, 0.f);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture("clouds").first);
        glUniform1i(sClouds, 0);
        glEnable(GL_DEPTH_TEST);
        // The triangle lies exactly on the far plane, at the depth the buffer was cleared to. A
        // strict less-than test would reject all of it; this one passes where no mesh has been
        // drawn.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.otherDrawCalls;
        glBindVertexArray(0);
        // Back to the strict test the meshes are drawn with; drawSky is where the depth function
        // changes.
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }

    // The mesh program variant for a draw, its view's uniforms set the first time in a view.
    void useMeshProgram(int paths, bool gloss, bool shadow, bool batch) {
        // Packs the choices into an index that init unpacks the same way. Paths 2 with gloss,
        // without shadow, for a batch: ((2 * 2 + 1) * 2 + 0) * 2 + 1 = 21. init reads 21 as 21 / 8
        // = 2, 5 % 2 = 1, 10 % 2 = 0 and 21 % 2 = 1. The two places must change together.
        MeshProgram& p = options.fittedPrograms ? meshProgs[((paths * 2 + (gloss ? 1 : 0)) * 2 + (shadow ? 1 : 0)) * 2 + (batch ? 1 : 0)]
                                                : meshProgs[kGeneralProgram];
        if (mp != &p) glUseProgram(p.id);
        mp = &p;
        if (p.mBatch >= 0) glUniform1i(p.mBatch, batch ? 1 : 0);
        // Uniform values belong to a program and last until they are set again, so a variant
        // already used in this view needs nothing more. The matching stamp also saves sending them
        // to variants the view does not use.
        if (p.stamp == viewStamp) return;
        p.stamp = viewStamp;
        const SceneDrawList& d = *viewList;
        glUniformMatrix4fv(p.mViewProj, 1, GL_FALSE, &viewProjection[0][0]);
        const vec3 ld = lightDir(d);
        glUniform3fv(p.mLightDir, 1, &ld[0]);
        glUniform3fv(p.mLightColor, 1, &d.lightColor[0]);
        glUniform3fv(p.mAmbient, 1, &d.ambientColor[0]);
        glUniform3fv(p.mCamPos, 1, &viewDraw->position[0]);
        glUniform3fv(p.mFogColor, 1, &d.fogColor[0]);
        glUniform2f(p.mFogRange, d.fogStart, d.fogEnd);
        glUniform1i(p.mFogOn, d.fog ? 1 : 0);
        glUniform1i(p.mTex, 0);
        glUniform1i(p.mSurfaces, options.surfaces ? 1 : 0);
        glUniform1i(p.mShadowMap, 1);
        glUniform1i(p.mShadowOn, shadowReady ? 1 : 0);
        glUniformMatrix4fv(p.mShadowMat, 1, GL_FALSE, &shadowMat[0][0]);
        glUniform4fv(p.mShadowRect, 1, &shadowRect[0]);
    }

    // Prepares mesh drawing for one view. A new stamp makes each program take the view's uniforms
    // again on first use, and clearing mp forces a glUseProgram, because another pass may have
    // bound its own program since. It is called again after the sky for the same reasons.
    void setMeshState(const SceneDrawList& d, const ViewDraw& v, const mat4& viewProj) {
        ++viewStamp;
        viewList = &d;
        viewDraw = &v;
        viewProjection = viewProj;
        mp = nullptr;
        useMeshProgram(0, true, true, false);
        glActiveTexture(GL_TEXTURE1);
        // The shadow map sits on unit 1 and pictures on unit 0, matching uShadowMap and uTex. Unit
        // 0 is made active again for the binds that follow.
        glBindTexture(GL_TEXTURE_2D, shadowReady ? shadowMap.tex : 0);
        glActiveTexture(GL_TEXTURE0);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }

    void drawView(const SceneDrawList& d, const ViewDraw& v) {
        glViewport(static_cast<GLint>(v.viewport.x), static_cast<GLint>(v.viewport.y), static_cast<GLsizei>(v.viewport.z),
                   static_cast<GLsizei>(v.viewport.w));
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(v.viewport.x), static_cast<GLint>(v.viewport.y), static_cast<GLsizei>(v.viewport.z),
                  static_cast<GLsizei>(v.viewport.w));
        // glClear ignores the viewport but obeys the scissor, so the depth is cleared in this
        // view's rectangle alone. A view laid over an earlier one starts with fresh depth and is
        // not hidden by it.
        glClear(GL_DEPTH_BUFFER_BIT);
        const mat4 viewProj = v.proj * v.view;
        glDisable(GL_SCISSOR_TEST);

        setMeshState(d, v, viewProj);
        const std::string none;
        // Points at the name of the texture bound last, in the draw list or in none, so a repeated
        // texture is not bound again. Null means unknown.
        const std::string* bound = nullptr;
        // Flat wide slabs (ground, road surfaces) go after the rest, smaller first: they hide
        // little, and whatever stands on them, drawn first, keeps their hidden pixels unshaded.
        const auto distance = [&](const vec3& c, const vec3& e) {
            // A ground slab with half sides 50, 0.1 and 50 m passes both tests and gets the key
            // 10000000 + 2500, behind anything at a real distance and after smaller slabs.
            if (e.y < 0.2f * std::min(e.x, e.z) && std::max(e.x, e.z) > 10.f) return kFlatLast + e.x * e.z;
            // Distance to the box's nearest point, which is 0 when the eye is inside it.
            return glm::length(glm::clamp(v.position, c - e, c + e) - v.position);
        };
        const Frustum frustum(viewProj);
        const auto inView = [&](const vec3& c, const vec3& e) { return !d.culled || frustum.holds(c, e); };
        // Pixels across the view per metre across at a distance (per metre, for a parallel view).
        const bool parallel = v.proj[3][3] == 1.f;
        // proj[1][1] is 1 / tan(half the field of view). At 90 degrees and 600 pixels of height
        // this is 300, so a mesh 2 m across at 10 m covers about 60 pixels, and detailFor picks
        // the 32-cell copy.
        const float pixelsPerMetre = v.proj[1][1] * v.viewport.w * 0.5f;
        auto drawMesh = [&](const MeshDraw& m) {
            vec3 c, e;
            worldBox(m.model, m.mesh->bounds, c, e);
            const float r = glm::length(e), dist = glm::length(c - v.position);
            // With the eye inside the bounding sphere the size has no meaning; infinity selects
            // the whole mesh.
            const float across = parallel ? 2.f * r * pixelsPerMetre : dist > r ? 2.f * r * pixelsPerMetre / dist : INFINITY;
            const GpuBuffers& g = detail(m.mesh, across);
            if (!g.count) return;
            const std::string& tex = options.surfaces ? m.texture : none;
            const int mapping = tex.empty() ? 0 : m.mapping;
            const float gloss = options.surfaces ? std::clamp(m.gloss, 0.f, 1.f) : 0.f;
            // A single mesh has one mapping, so it needs one texture path and never the program
            // with both. Unlit meshes skip the shadow look-up.
            useMeshProgram(mapping == 0 ? 1 : 2, gloss > 0.f, !m.unlit && shadowed(c, e), false);
            // The inverse transpose keeps normals at right angles to their surface when the object
            // is scaled unevenly.
            const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m.model)));
            // The engine's left-handed faces wind clockwise once the view flips z; a mirrored
            // model matrix flips them back.
            glFrontFace(glm::determinant(glm::mat3(m.model)) < 0.f ? GL_CCW : GL_CW);
            glUniformMatrix4fv(mp->mModel, 1, GL_FALSE, &m.model[0][0]);
            glUniformMatrix3fv(mp->mNormalMat, 1, GL_FALSE, &nm[0][0]);
            glUniform4fv(mp->mColor, 1, &m.color[0]);
            glUniform1i(mp->mUnlit, m.unlit ? 1 : 0);
            if (!bound || *bound != tex) {
                glBindTexture(GL_TEXTURE_2D, texture(tex).first);
                bound = &tex;
            }
            // Mapping by the object's axes multiplies positions by this scale, so a stretched box
            // repeats its picture instead of stretching it.
            const vec3 scale = axisScale(m.model);
            glUniform3fv(mp->mScale, 1, &scale[0]);
            glUniform1i(mp->mMapping, mapping);
            // The shader divides by the tile size when mapping by axes, so it must stay above 0.
            const vec2 tile = glm::max(glm::abs(m.tile), vec2(1e-3f));
            glUniform2fv(mp->mTile, 1, &tile[0]);
            glUniform1f(mp->mGloss, gloss);
            glBindVertexArray(g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
            ++stats.meshDrawCalls;
            stats.triangles += g.count / 3;
        };
        // Merged meshes are in the world already, every member turned to face as alone.
        auto drawBatch = [&](const StaticBatch& b, GpuBatch& g) {
            if (!g.count) return;
            const bool shadow = shadowed(b.center, b.extents);
            // Paths 0 handles both mappings and is used only for a batch that mixes them. With
            // surfaces off the vertex shader sets mapping and gloss to 0 for each vertex, so the
            // plain uv variant is enough.
            if (options.surfaces) useMeshProgram(g.byUv && g.byAxes ? 0 : g.byAxes ? 2 : 1, g.glossy, shadow, true);
            else useMeshProgram(1, false, shadow, true);
            glFrontFace(GL_CW);
            const std::string& tex = options.surfaces ? b.texture : none;
            if (!bound || *bound != tex) {
                glBindTexture(GL_TEXTURE_2D, texture(tex).first);
                bound = &tex;
            }
            glBindVertexArray(g.vao);
            ++stats.batchDrawCalls;
            // One call for the whole index buffer, when order does not matter or there is no
            // second member to sort.
            if (!options.nearestFirst || b.spans.size() < 2) {
                glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
                stats.triangles += g.count / 3;
                return;
            }
            // The members this view holds, nearest first, in the one call: a batch spans a wide
            // square, and drawn in its own order it shades what its near members then hide.
            spanOrder.clear();
            for (uint32_t k = 0; k < b.spans.size(); ++k) {
                const StaticBatch::Span& sp = b.spans[k];
                if (sp.count && inView(sp.center, sp.extents)) spanOrder.push_back({distance(sp.center, sp.extents), k});
            }
            std::sort(spanOrder.begin(), spanOrder.end());
            spanCounts.clear();
            spanStarts.clear();
            for (const auto& [dist, k] : spanOrder) {
                const StaticBatch::Span& sp = b.spans[k];
                spanCounts.push_back(static_cast<GLsizei>(sp.count));
                // GL takes the start as a byte offset dressed up as a pointer: first index 300
                // becomes 1200.
                spanStarts.push_back(reinterpret_cast<const void*>(static_cast<uintptr_t>(sp.first) * sizeof(uint32_t)));
                stats.triangles += sp.count / 3;
            }
            if (!spanCounts.empty())
                glMultiDrawElements(GL_TRIANGLES, spanCounts.data(), GL_UNSIGNED_INT, spanStarts.data(), static_cast<GLsizei>(spanCounts.size()));
        };
        // Opaque meshes and batches nearest first, so what they hide is not shaded; then the sky
        // where they left the view empty (fewer pixels to shade); then see-through meshes over
        // both, in the list's order.
        // The list also holds what is there only for its shadow (or for another view): this view
        // draws what its frustum holds.
        std::vector<std::pair<float, int>> opaque;  // distance from the eye; mesh index, or -1 - batch index
        opaque.reserve(d.meshes.size() + d.batches.size());
        for (size_t i = 0; i < d.meshes.size(); ++i) {
            const MeshDraw& m = d.meshes[i];
            if (m.color.a < 1.f) continue;
            vec3 c, e;
            worldBox(m.model, m.mesh->bounds, c, e);
            if (!inView(c, e)) continue;
            opaque.push_back({distance(c, e), static_cast<int>(i)});
        }
        for (size_t i = 0; i < d.batches.size(); ++i)
            if (inView(d.batches[i]->center, d.batches[i]->extents))
                opaque.push_back({distance(d.batches[i]->center, d.batches[i]->extents), -1 - static_cast<int>(i)});
        // Equal keys keep the list's order, so overlapping meshes at the same depth do not swap
        // from frame to frame.
        if (options.nearestFirst)
            std::stable_sort(opaque.begin(), opaque.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [dist, i] : opaque) {
            if (i >= 0) drawMesh(d.meshes[static_cast<size_t>(i)]);
            else {
                // Undoes the code used above: batch 3 was stored as -1 - 3 = -4, and -1 - (-4) is
                // 3 again. Batch 0 becomes -1, which leaves 0 and up to the meshes.
                const auto& b = d.batches[static_cast<size_t>(-1 - i)];
                drawBatch(*b, upload(b));
            }
        }
        if (v.clearColor && d.sky && options.surfaces) {
            drawSky(d, v, viewProj);
            // The sky used its own program, switched face culling off and bound the clouds to unit
            // 0. The state is set again for the see-through meshes, and bound is cleared so the
            // next mesh binds its picture.
            setMeshState(d, v, viewProj);
            bound = nullptr;
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // See-through meshes are tested against the depth but do not write it, so one does not cut
        // away another behind it that is drawn later.
        glDepthMask(GL_FALSE);
        for (const MeshDraw& m : d.meshes)
            if (m.color.a < 1.f && m.color.a > 0.f) drawMesh(m);
        glBindVertexArray(0);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);

        // Sprites (alpha) and flares (additive), depth-tested, not written.
        std::vector<QuadVertex> quads;
        std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> runs;
        // Starts a new run when the texture changes, so neighbours with the same picture share one
        // draw call. It must come before quad, which adds its six vertices to the last run.
        auto run = [&](const std::string& tex) {
            if (runs.empty() || runs.back().first != tex) runs.push_back({tex, {static_cast<uint32_t>(quads.size()), 0}});
        };
        auto quad = [&](const vec3 c[4], const vec4& color) {
            const vec2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            // Two triangles, 0-1-2 and 0-2-3, over corners given as bottom-left, top-left,
            // top-right, bottom-right. The bottom corners take v = 1, because a picture's first
            // row is its top.
            for (int i : {0, 1, 2, 0, 2, 3}) quads.push_back({c[i], uv[i], color});
            runs.back().second.second += 6;
        };
        for (const SpriteDraw& s : d.sprites) {
            run(s.texture);
            quad(s.corners, s.color);
        }
        const size_t spriteRuns = runs.size();
        for (const FlareDraw& f : d.flares) {
            run("glow");
            // Corners are built from the camera's own right and up, so a flare faces the view
            // whichever way it turns.
            const vec3 r = v.right * f.radius, u = v.up * f.radius;
            const vec3 c[4] = {f.position - r - u, f.position - r + u, f.position + r + u, f.position + r - u};
            quad(c, f.color);
        }
        if (!quads.empty()) {
            glUseProgram(quadProg);
            glUniformMatrix4fv(qMvp, 1, GL_FALSE, &viewProj[0][0]);
            glUniform1i(qTex, 0);
            glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(QuadVertex)), quads.data(), GL_STREAM_DRAW);
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            drawRuns(quadVao, {runs.begin(), runs.begin() + static_cast<long>(spriteRuns)});
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            drawRuns(quadVao, {runs.begin() + static_cast<long>(spriteRuns), runs.end()});
        }
        // With the depth mask still off, the clear at the start of the next view would leave the
        // old depth in place.
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // Draws the interface over the whole frame and not per view. Depth testing is off, so the
    // order of the batches alone decides what covers what. It stays off on return; the shadow and
    // mesh passes switch it on for themselves.
    void drawUi(const UiDrawList& ui, int w, int h) {
        if (ui.vertices.empty()) return;
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(quadProg);
        // One unit is one pixel, with the origin at the bottom-left as the interface's vertices
        // expect.
        const mat4 ortho = glm::ortho(0.f, static_cast<float>(w), 0.f, static_cast<float>(h), -1.f, 1.f);
        glUniformMatrix4fv(qMvp, 1, GL_FALSE, &ortho[0][0]);
        glUniform1i(qTex, 0);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.vertices.size() * sizeof(UiVertex)), ui.vertices.data(), GL_STREAM_DRAW);
        std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> runs;
        for (const UiBatch& b : ui.batches) runs.push_back({b.texture, {b.first, b.count}});
        drawRuns(uiVao, runs);
        glDisable(GL_BLEND);
    }
};

// Makes no GL call; shaders and buffers wait for init, so the renderer can be created before the
// context.
GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr has to see the complete Impl to delete it, and the header
// does not show it.
GlRenderer::~GlRenderer() = default;

// Builds the shader variants, looks up their uniforms and sets up the streams and the sky's
// triangle. Needs a current context. A shader that fails to compile or link is logged and gives
// false, and the renderer must not be used for drawing then.
bool GlRenderer::init() {
    Impl& m = *impl_;
    std::string err;
    bool meshes = true;
    for (int i = 0; i < Impl::kMeshPrograms && meshes; ++i) {
        const bool general = i == Impl::kGeneralProgram;
        // Unpacks the index: i / 8 is the path choice, then come the bits for gloss, shadow and
        // batch. Fitted mesh variants read their surface from uniforms, while batches and the
        // general program pass it from vertex to fragment, which is what MESH_SURFACE switches.
        const std::string defines = general ? "#define PATHS 0\n#define GLOSS 1\n#define SHADOW 1\n#define BATCHES (uBatch == 1)\n#define MESH_SURFACE 0\n"
                                            : "#define PATHS " + std::to_string(i / 8) + "\n#define GLOSS " + std::to_string(i / 4 % 2) +
                                                  "\n#define SHADOW " + std::to_string(i / 2 % 2) + "\n#define BATCHES " +
                                                  (i % 2 ? "true\n#define MESH_SURFACE 0\n" : "false\n#define MESH_SURFACE 1\n");
        meshes = (m.meshProgs[i].id = program(kMeshVs, kMeshFs, err, defines)) != 0;
    }
    // Each step runs only if the one before it worked, so err still holds the message of the first
    // failure when it is logged.
    if (meshes) m.quadProg = program(kQuadVs, kQuadFs, err);
    if (m.quadProg) m.depthProg = program(kDepthVs, kDepthFs, err);
    if (m.depthProg) m.skyProg = program(kSkyVs, kSkyFs, err);
    if (!meshes || !m.quadProg || !m.depthProg || !m.skyProg) {
        Log::line("renderer: shaders do not compile: " + err);
        return false;
    }
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    // A variant that does not use a uniform reports -1 for it, and GL ignores a value sent to
    // location -1. That is why the draw code can set the same uniforms for each variant without
    // asking; uBatch is the one it checks.
    for (Impl::MeshProgram& p : m.meshProgs) {
        p.mModel = u(p.id, "uModel");
        p.mViewProj = u(p.id, "uViewProj");
        p.mNormalMat = u(p.id, "uNormalMat");
        p.mColor = u(p.id, "uColor");
        p.mLightDir = u(p.id, "uLightDir");
        p.mLightColor = u(p.id, "uLightColor");
        p.mAmbient = u(p.id, "uAmbient");
        p.mCamPos = u(p.id, "uCamPos");
        p.mFogColor = u(p.id, "uFogColor");
        p.mFogRange = u(p.id, "uFogRange");
        p.mFogOn = u(p.id, "uFogOn");
        p.mUnlit = u(p.id, "uUnlit");
        p.mScale = u(p.id, "uScale");
        p.mShadowMat = u(p.id, "uShadowMat");
        p.mTex = u(p.id, "uTex");
        p.mMapping = u(p.id, "uMapping");
        p.mTile = u(p.id, "uTile");
        p.mGloss = u(p.id, "uGloss");
        p.mShadowOn = u(p.id, "uShadowOn");
        p.mShadowMap = u(p.id, "uShadowMap");
        p.mShadowRect = u(p.id, "uShadowRect");
        p.mSurfaces = u(p.id, "uSurfaces");
        p.mBatch = u(p.id, "uBatch");
    }
        m.qMvp = u(m.quadProg, "uMvp");
    m.qTex = u(m.quadProg, "uTex");
    m.qAlpha = u(m.quadProg, "uAlphaTex");
    m.dMvp = u(m.depthProg, "uLightMvp");
    m.sInvViewProj = u(m.skyProg, "uInvViewProj");
    m.sCamPos = u(m.skyProg, "uCamPos");
    m.sSky = u(m.skyProg, "uSky");
    m.sSunDir = u(m.skyProg, "uSunDir");
    m.sSunColor = u(m.skyProg, "uSunColor");
    m.sHorizon = u(m.skyProg, "uHorizon");
    m.sClouds = u(m.skyProg, "uClouds");
    m.sShift = u(m.skyProg, "uCloudShift");
    // Both streams share kQuadVs but differ in position: three floats for sprites and flares in
    // the world, two for the interface.
    m.makeStream(m.quadVao, m.quadVbo, 3, sizeof(QuadVertex), offsetof(QuadVertex, uv), offsetof(QuadVertex, color));
    m.makeStream(m.uiVao, m.uiVbo, 2, sizeof(UiVertex), offsetof(UiVertex, uv), offsetof(UiVertex, color));
    // One triangle that covers the whole view.
    const float sky[] = {-1.f, -1.f, 3.f, -1.f, -1.f, 3.f};
    glGenVertexArrays(1, &m.skyVao);
    glGenBuffers(1, &m.skyVbo);
    glBindVertexArray(m.skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.skyVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof sky, sky, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    // glGetError also reports an error raised earlier and not yet fetched, so one left over from
    // the context's set-up makes this return false too.
    return glGetError() == GL_NO_ERROR;
}

// Starts from the defaults in RenderOptions and overrides the four that have a setting; the rest
// keep their defaults. Numbers are clamped, so an odd value in the settings cannot ask for a huge
// shadow map.
RenderOptions renderOptionsFromSettings() {
    const Settings& s = Settings::get();
    RenderOptions o;
    o.msaa = std::clamp(s.getInt("graphics.msaa", o.msaa), -1, 8);
    o.shadows = s.getBool("graphics.shadows", o.shadows);
    o.shadowSize = std::clamp(s.getInt("graphics.shadowSize", o.shadowSize), 256, 4096);
    o.surfaces = s.getBool("graphics.surfaces", o.surfaces);
    return o;
}

// Takes effect at the next render, where the framebuffers and depth maps are compared with the new
// values and rebuilt if they differ. Setting msaa again after a failed attempt makes the renderer
// try once more.
void GlRenderer::setOptions(const RenderOptions& o) { impl_->options = o; }
// May differ from what was set: msaa reads 0 after the context refused a multisampled frame.
const RenderOptions& GlRenderer::options() const { return impl_->options; }

void GlRenderer::render(const SceneDrawList& d, int w, int h) {
    Impl& m = *impl_;
    // A minimised window can report a size of 0, which would give an incomplete framebuffer.
    w = std::max(1, w);
    h = std::max(1, h);
    // Counted before any upload, because the uploads stamp meshes with it and the sweep measures
    // age against it.
    ++m.frame;
    m.stats = RenderStats{};
    m.ensureFramebuffer(w, h);
    // The shadow pass binds framebuffers of its own, so it runs before the scene's is bound, and
    // the views need its map finished.
    m.renderShadowMap(d);
    glBindFramebuffer(GL_FRAMEBUFFER, m.msFbo ? m.msFbo : m.fbo);
    glViewport(0, 0, w, h);
    // The whole frame gets the sky's colour, including parts no view covers; the sky itself is
    // drawn over it later where it is on.
    glClearColor(d.skyColor.r, d.skyColor.g, d.skyColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const ViewDraw& v : d.views) m.drawView(d, v);
    if (m.msFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.fbo);
        // A multisampled source has to be copied at equal size. Only colour is resolved, since the
        // interface drawn next does not use depth.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // The interface is drawn after the resolve: its edges are already smooth.
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    m.drawUi(d.ui, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m.framed = true;
    if (m.frame % 120 == 0) m.collectGarbage();
}

// Copies the last frame into a rectangle of the window given from its top-left corner. The window
// is cleared to black first only when the rectangle leaves some of it bare. Before the first frame
// there is no framebuffer and the call does nothing.
void GlRenderer::blitToWindow(int windowWidth, int windowHeight, int x, int y, int w, int h) {
    Impl& m = *impl_;
    if (!m.fbo) return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (x != 0 || y != 0 || w != windowWidth || h != windowHeight) {
        glViewport(0, 0, windowWidth, windowHeight);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbo);
    // GL counts rows from the bottom.
    const int y0 = windowHeight - y - h;
    // In a window 720 high, a picture 600 high placed 20 from the top starts at row 720 - 20 - 600
    // = 100 from the bottom. If the rectangle's size differs from the frame's, the nearest pixel
    // is taken.
    glBlitFramebuffer(0, 0, m.fbW, m.fbH, x, y0, x + w, y0 + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::hasFrame() const { return impl_->framed; }

// Blocks until GL has carried out everything issued so far.
void GlRenderer::finish() { glFinish(); }

// Counts for the latest frame; render resets them when it starts, so copy them to keep them.
const RenderStats& GlRenderer::stats() const { return impl_->stats; }

// Reads the resolved frame back as RGBA rows from top to bottom. Without a complete frame it
// returns false and leaves the arguments as they were.
bool GlRenderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    Impl& m = *impl_;
    if (!m.framed) return false;
    w = m.fbW;
    h = m.fbH;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(w) * 4;
    // GL delivers the bottom row first, so the rows are turned over: row 0 of the result is row h
    // - 1 of the raw data.
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(h - 1 - y) * row], row);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // a screenshot is opaque
    return true;
}

}  // namespace kerb
