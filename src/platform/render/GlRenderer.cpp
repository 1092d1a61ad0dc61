#include "platform/render/GlRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>

#include "platform/core/Log.h"
#include "platform/render/Textures.h"

namespace kerb {

namespace {

const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vNormal;
out vec3 vWorld;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    gl_Position = uViewProj * w;
})";

const char* kMeshFs = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorld;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform int uFogOn;
uniform int uUnlit;
out vec4 frag;
void main() {
    vec3 c = uColor.rgb;
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float ndl = max(dot(n, -uLightDir), 0.0);
        c *= uAmbient + uLightColor * ndl;
    }
    if (uFogOn == 1) {
        float d = length(vWorld - uCamPos);
        float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
        c = mix(c, uFogColor, f);
    }
    frag = vec4(c, uColor.a);
})";

const char* kQuadVs = R"(#version 330 core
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

const char* kQuadFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaTex;
out vec4 frag;
void main() {
    vec4 t = texture(uTex, vUv);
    frag = uAlphaTex == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
})";

GLuint compile(GLenum type, const char* src, std::string& err) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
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

GLuint program(const char* vs, const char* fs, std::string& err) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, err);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, err);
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

struct QuadVertex {
    vec3 pos;
    vec2 uv;
    vec4 color;
};

}  // namespace

struct GlRenderer::Impl {
    GLuint meshProg = 0, quadProg = 0;
    GLuint quadVao = 0, quadVbo = 0, uiVao = 0, uiVbo = 0;
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    int fbW = 0, fbH = 0;
    bool framed = false;
    uint64_t frame = 0;

    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        uint32_t version = 0;
        std::weak_ptr<Mesh> source;
        uint64_t lastUsed = 0;
    };
    std::map<const Mesh*, GpuMesh> meshes;
    std::map<std::string, std::pair<GLuint, bool>> textures;  // name -> (texture, alpha only)

    // Uniform locations.
    GLint mModel = -1, mViewProj = -1, mNormalMat = -1, mColor = -1, mLightDir = -1, mLightColor = -1, mAmbient = -1,
          mCamPos = -1, mFogColor = -1, mFogRange = -1, mFogOn = -1, mUnlit = -1;
    GLint qMvp = -1, qTex = -1, qAlpha = -1;

    ~Impl() {
        for (auto& [k, m] : meshes) release(m);
        for (auto& [k, t] : textures) glDeleteTextures(1, &t.first);
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colorRb) glDeleteRenderbuffers(1, &colorRb);
        if (depthRb) glDeleteRenderbuffers(1, &depthRb);
        GLuint bufs[] = {quadVbo, uiVbo};
        glDeleteBuffers(2, bufs);
        GLuint vaos[] = {quadVao, uiVao};
        glDeleteVertexArrays(2, vaos);
        if (meshProg) glDeleteProgram(meshProg);
        if (quadProg) glDeleteProgram(quadProg);
    }

    static void release(GpuMesh& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        m = GpuMesh{};
    }

    void ensureFramebuffer(int w, int h) {
        if (fbo && w == fbW && h == fbH) return;
        if (!fbo) {
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &colorRb);
            glGenRenderbuffers(1, &depthRb);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        fbW = w;
        fbH = h;
        framed = false;
    }

    GpuMesh& upload(const std::shared_ptr<Mesh>& mesh) {
        GpuMesh& g = meshes[mesh.get()];
        g.lastUsed = frame;
        if (g.vao && g.version == mesh->version && g.source.lock() == mesh) return g;
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
        }
        g.source = mesh;
        g.version = mesh->version;
        const size_t n = mesh->vertices.size();
        std::vector<float> data(n * 6);
        for (size_t i = 0; i < n; ++i) {
            const vec3 p = mesh->vertices[i];
            const vec3 nn = i < mesh->normals.size() ? mesh->normals[i] : vec3(0.f, 1.f, 0.f);
            std::memcpy(&data[i * 6], &p, sizeof p);
            std::memcpy(&data[i * 6 + 3], &nn, sizeof nn);
        }
        // Indices that point past the vertices would read outside the buffer: drop those triangles.
        std::vector<uint32_t> idx;
        idx.reserve(mesh->indices.size());
        for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
            const uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
            if (a < n && b < n && c < n) idx.insert(idx.end(), {a, b, c});
        }
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_DYNAMIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glBindVertexArray(0);
        g.count = static_cast<GLsizei>(idx.size());
        return g;
    }

    void collectGarbage() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.source.expired() || frame - it->second.lastUsed > 600) {
                release(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::pair<GLuint, bool> texture(const std::string& name) {
        auto it = textures.find(name);
        if (it != textures.end()) return it->second;
        const TextureData& t = Textures::get(name);
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const bool alpha = t.channels == 1;
        glTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_R8 : GL_RGBA8, t.width, t.height, 0, alpha ? GL_RED : GL_RGBA,
                     GL_UNSIGNED_BYTE, t.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return textures[name] = {id, alpha};
    }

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
        for (const auto& [tex, range] : runs) {
            if (!range.second) continue;
            const auto [id, alpha] = texture(tex);
            glBindTexture(GL_TEXTURE_2D, id);
            glUniform1i(qAlpha, alpha ? 1 : 0);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(range.first), static_cast<GLsizei>(range.second));
        }
        glBindVertexArray(0);
    }

    void drawView(const SceneDrawList& d, const ViewDraw& v, int w, int h) {
        glViewport(static_cast<GLint>(v.viewport.x), static_cast<GLint>(v.viewport.y), static_cast<GLsizei>(v.viewport.z),
                   static_cast<GLsizei>(v.viewport.w));
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(v.viewport.x), static_cast<GLint>(v.viewport.y), static_cast<GLsizei>(v.viewport.z),
                  static_cast<GLsizei>(v.viewport.w));
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        const mat4 viewProj = v.proj * v.view;

        glUseProgram(meshProg);
        glUniformMatrix4fv(mViewProj, 1, GL_FALSE, &viewProj[0][0]);
        const vec3 ld = glm::length(d.lightDirection) > 1e-6f ? glm::normalize(d.lightDirection) : vec3(0.f, -1.f, 0.f);
        glUniform3fv(mLightDir, 1, &ld[0]);
        glUniform3fv(mLightColor, 1, &d.lightColor[0]);
        glUniform3fv(mAmbient, 1, &d.ambientColor[0]);
        glUniform3fv(mCamPos, 1, &v.position[0]);
        glUniform3fv(mFogColor, 1, &d.fogColor[0]);
        glUniform2f(mFogRange, d.fogStart, d.fogEnd);
        glUniform1i(mFogOn, d.fog ? 1 : 0);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Opaque first, then see-through ones over them.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            }
            for (const MeshDraw& m : d.meshes) {
                if ((m.color.a < 1.f) != (pass == 1) || m.color.a <= 0.f) continue;
                GpuMesh& g = upload(m.mesh);
                if (!g.count) continue;
                const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m.model)));
                // The engine's left-handed faces wind clockwise once the view flips z; a mirrored
                // model matrix flips them back.
                glFrontFace(glm::determinant(glm::mat3(m.model)) < 0.f ? GL_CCW : GL_CW);
                glUniformMatrix4fv(mModel, 1, GL_FALSE, &m.model[0][0]);
                glUniformMatrix3fv(mNormalMat, 1, GL_FALSE, &nm[0][0]);
                glUniform4fv(mColor, 1, &m.color[0]);
                glUniform1i(mUnlit, m.unlit ? 1 : 0);
                glBindVertexArray(g.vao);
                glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
            }
        }
        glBindVertexArray(0);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);

        // Sprites (alpha) and flares (additive), depth-tested, not written.
        std::vector<QuadVertex> quads;
        std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> runs;
        auto run = [&](const std::string& tex) {
            if (runs.empty() || runs.back().first != tex) runs.push_back({tex, {static_cast<uint32_t>(quads.size()), 0}});
        };
        auto quad = [&](const vec3 c[4], const vec4& color) {
            const vec2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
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
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        (void)w;
        (void)h;
    }

    void drawUi(const UiDrawList& ui, int w, int h) {
        if (ui.vertices.empty()) return;
        glViewport(0, 0, w, h);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(quadProg);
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

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

bool GlRenderer::init() {
    Impl& m = *impl_;
    std::string err;
    m.meshProg = program(kMeshVs, kMeshFs, err);
    if (m.meshProg) m.quadProg = program(kQuadVs, kQuadFs, err);
    if (!m.meshProg || !m.quadProg) {
        Log::line("renderer: shaders do not compile: " + err);
        return false;
    }
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    m.mModel = u(m.meshProg, "uModel");
    m.mViewProj = u(m.meshProg, "uViewProj");
    m.mNormalMat = u(m.meshProg, "uNormalMat");
    m.mColor = u(m.meshProg, "uColor");
    m.mLightDir = u(m.meshProg, "uLightDir");
    m.mLightColor = u(m.meshProg, "uLightColor");
    m.mAmbient = u(m.meshProg, "uAmbient");
    m.mCamPos = u(m.meshProg, "uCamPos");
    m.mFogColor = u(m.meshProg, "uFogColor");
    m.mFogRange = u(m.meshProg, "uFogRange");
    m.mFogOn = u(m.meshProg, "uFogOn");
    m.mUnlit = u(m.meshProg, "uUnlit");
    m.qMvp = u(m.quadProg, "uMvp");
    m.qTex = u(m.quadProg, "uTex");
    m.qAlpha = u(m.quadProg, "uAlphaTex");
    m.makeStream(m.quadVao, m.quadVbo, 3, sizeof(QuadVertex), offsetof(QuadVertex, uv), offsetof(QuadVertex, color));
    m.makeStream(m.uiVao, m.uiVbo, 2, sizeof(UiVertex), offsetof(UiVertex, uv), offsetof(UiVertex, color));
    return glGetError() == GL_NO_ERROR;
}

void GlRenderer::render(const SceneDrawList& d, int w, int h) {
    Impl& m = *impl_;
    w = std::max(1, w);
    h = std::max(1, h);
    ++m.frame;
    m.ensureFramebuffer(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glViewport(0, 0, w, h);
    glClearColor(d.skyColor.r, d.skyColor.g, d.skyColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const ViewDraw& v : d.views) m.drawView(d, v, w, h);
    m.drawUi(d.ui, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m.framed = true;
    if (m.frame % 120 == 0) m.collectGarbage();
}

void GlRenderer::blitToWindow(int w, int h) {
    Impl& m = *impl_;
    if (!m.fbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, m.fbW, m.fbH, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::hasFrame() const { return impl_->framed; }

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
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(h - 1 - y) * row], row);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // a screenshot is opaque
    return true;
}

}  // namespace kerb
