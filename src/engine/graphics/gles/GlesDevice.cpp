/*
 * Draws meshes and full-screen blits through OpenGL ES, in a surfaceless EGL context of its own or
 * in one the caller made current. Engine resources get their GL objects on first use, found again
 * by handle, and their data is uploaded anew when its version moves on. A draw picks a compiled
 * program, applies its pass state, binds properties and then the mesh. Impl mirrors bindings and
 * render state to skip repeated calls, so code that calls GL directly has to correct that mirror.
 * Frames go to an offscreen target, which EndFrame copies out when there is a present callback.
 */
#include "engine/graphics/gles/GlesDevice.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl32.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "engine/console/Console.h"
#include "engine/graphics/GraphicsBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture.h"

namespace kz9::engine {

namespace {
// Vertex attribute locations every shader uses.
enum Attribute : GLuint { kPosition = 0, kNormal, kTangent, kColor, kUV0, kUV1, kInstance };
constexpr std::size_t kInstanceRingBytes = 4u << 20;  // 65536 matrices

// One interleaved vertex as it lies in the buffer: 60 bytes, with position at 0, normal at 12,
// tangent at 24, colour at 40, uv0 at 44 and uv1 at 52. A changed field needs its
// glVertexAttribPointer call changed with it.
struct Vertex {
    float position[3];
    float normal[3];
    float tangent[4];
    std::uint8_t color[4];
    float uv0[2];
    float uv1[2];
};

struct GlMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
};
struct GlTexture {
    GLuint texture = 0;
    GLenum target = GL_TEXTURE_2D;
    GLint filter = -1, wrap = -1;  // as last set
};
struct GlTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    GLint filter = GL_LINEAR;  // of the colour texture, as last set
};

// Zero names are skipped and the struct is reset at the end, so a second call deletes nothing. The
// reset also returns filter to GL_LINEAR, which MakeTarget gives a new texture.
void FreeTarget(GlTarget& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = {};
}

// Builds a colour texture, an optional depth buffer and the framebuffer over them, and returns
// whether GL finds it complete. glTexStorage2D fixes the size for good, so a resize needs new
// objects, hence FreeTarget first. The texture stays bound to the active unit and the framebuffer
// stays bound, neither of which the mirror in Impl knows, so callers have to put that right.
bool MakeTarget(GlTarget& t, int w, int h, int depthBits) {
    FreeTarget(t);
    t.width = w;
    t.height = h;
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (depthBits > 0) {
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthBits > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

std::string InfoLog(GLuint object, bool program) {
    GLint len = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
    // GL counts the terminating zero in the length and reports 0 when there is no log. Keeping at
    // least one byte means the cut at the first zero then yields an empty string.
    std::string log(static_cast<std::size_t>(std::max(len, 1)), '\0');
    program ? glGetProgramInfoLog(object, len, nullptr, log.data()) : glGetShaderInfoLog(object, len, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

// The surfaceless display, initialised once for the process and never terminated: terminating
// unloads Mesa's driver, which keeps a few allocations of each initialisation (they would show as
// leaks, and a second device would initialise again).
EGLDisplay SurfacelessDisplay() {
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    if (display != EGL_NO_DISPLAY) return display;
    // A failed start is remembered, so later calls throw the same message without trying EGL
    // again.
    if (!failure.empty()) throw std::runtime_error(failure);
    EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY) failure = "no EGL display on the surfaceless platform";
    else if (!eglInitialize(d, &major, &minor)) failure = "EGL did not initialise";
    if (!failure.empty()) throw std::runtime_error(failure);
    display = d;
    return display;
}

// Mesa writes "0:12(5): error: ..." (source string 0, line 12); name the file instead.
std::string WithFile(const std::string& log, const std::string& file) {
    // Matches only at the start of a line, so the same digits inside a message stay. With the file
    // sky.shader, "0:12(5): error" becomes "sky.shader:12(5): error".
    static const std::regex lead(R"((^|\n)0:(\d+))");
    return std::regex_replace(log, lead, "$1" + file + ":$2");
}
}  // namespace

// A linked program with the inputs found in it, so BindProperties can walk them without asking GL
// for names. The heap object keeps its address while programs_ holds it, which lets a material's
// variant cache point at it.
struct GlesDevice::Program {
    GLuint program = 0;
    const Shader* shader = nullptr;  // the shader drawn (the error shader after a failure)
    RenderState state;               // its pass's
    struct Uniform {
        GLint location;
        GLenum type;
        int property;
        int unit;
        bool set = false;
        float last[16] = {};  // what the program holds, to skip repeating it
    };
    std::vector<Uniform> uniforms;
    struct Block {
        GLuint binding;
        int property;
    };
    std::vector<Block> blocks;
};

// The GL objects by handle and the mirror of the context's state. bound points into frame, targets
// or combined; these maps keep elements in place as they grow, so the pointer holds until its
// element is erased, and FreeGpu clears it before that. Null makes the next BindTarget issue its
// call.
struct GlesDevice::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    bool ownsContext = false;
    std::function<void()> present;
    GlTarget frame;
    std::unordered_map<std::uint64_t, GlMesh> meshes;
    std::unordered_map<std::uint64_t, GlTexture> textures;
    std::unordered_map<std::uint64_t, GLuint> buffers;
    std::unordered_map<std::uint64_t, GlTarget> targets;
    // Framebuffers over several targets' textures, by their handles (colours, then the depth's);
    // they own only the framebuffer object.
    std::map<std::vector<std::uint64_t>, GlTarget> combined;
    GLint maxDrawBuffers = 4;
    std::uint64_t nextHandle = 1;
    GLuint instanceRing = 0;
    std::size_t ringOffset = 0;
    GLuint white2D = 0, white3D = 0;
    GLuint blitVao = 0, blitVbo = 0;
    const GlTarget* bound = nullptr;
    int matrixBufferId = PropertyToID("_MatrixBuffer");
    int mainTexId = PropertyToID("_MainTex");
    // Render state as last set, to skip repeated calls.
    int blend = -1, zwrite = -1, ztestAlways = -1, cull = -1;
    GLuint program = 0, vao = 0;
    GLuint unit = 0;
    // The texture bound to each unit's 2D (even slot) and 3D (odd slot) target; units from 32 on
    // are not tracked.
    static constexpr unsigned kTrackedUnits = 32;
    GLuint unitTexture[2 * kTrackedUnits] = {};
    // Tells this device's cached variants in materials from another device's.
    std::uint64_t serial = 0;
};

namespace {
// Serials start at 1 and are not reused, so a device created at a destroyed one's address still
// fails the comparison in Draw.
std::uint64_t nextDeviceSerial = 1;
}

GlesDevice::GlesDevice() : impl_(std::make_unique<Impl>()) { impl_->serial = nextDeviceSerial++; }

// Forgets the mirrored state, so the next request for each piece reaches GL. Flags and blend modes
// become -1 and most names all bits set, values that no request carries; program becomes 0, which
// differs from any linked program. It is needed after GL was changed outside the helpers, as Init
// does.
void GlesDevice::InvalidateState() {
    auto& m = *impl_;
    m.blend = m.zwrite = m.ztestAlways = m.cull = -1;
    m.program = 0;
    m.vao = ~0u;
    m.unit = ~0u;
    std::fill(std::begin(m.unitTexture), std::end(m.unitTexture), ~0u);
    m.bound = nullptr;
}

void GlesDevice::UseProgram(unsigned program) {
    if (impl_->program == program) return;
    impl_->program = program;
    glUseProgram(program);
}

void GlesDevice::BindVao(unsigned vao) {
    if (impl_->vao == vao) return;
    impl_->vao = vao;
    glBindVertexArray(vao);
}

// Binds a texture to a unit unless the mirror says it is there already. The active unit is
// switched even when the bind is skipped, because TextureName goes on to upload and set parameters
// on that unit. GL keeps 2D and 3D bindings side by side, hence two slots: unit 3 uses slot 6 for
// 2D and 7 for 3D.
void GlesDevice::BindUnitTexture(unsigned unit, unsigned target, unsigned name) {
    auto& m = *impl_;
    if (m.unit != unit) {
        m.unit = unit;
        glActiveTexture(GL_TEXTURE0 + unit);
    }
    if (unit >= Impl::kTrackedUnits) {
        glBindTexture(target, name);
        return;
    }
    const unsigned slot = unit * 2 + (target == GL_TEXTURE_3D);
    if (m.unitTexture[slot] == name) return;
    m.unitTexture[slot] = name;
    glBindTexture(target, name);
}

std::unique_ptr<GlesDevice> GlesDevice::CreateHeadless() {
    std::unique_ptr<GlesDevice> d(new GlesDevice());
    auto& m = *d->impl_;
    m.display = SurfacelessDisplay();
    if (!eglBindAPI(EGL_OPENGL_ES_API)) throw std::runtime_error("EGL has no OpenGL ES");
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2, EGL_NONE};
    m.context = eglCreateContext(m.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (m.context == EGL_NO_CONTEXT) {
        throw std::runtime_error("no OpenGL ES 3.2 context");
    }
    if (!eglMakeCurrent(m.display, EGL_NO_SURFACE, EGL_NO_SURFACE, m.context)) {
        // ownsContext is still false here, so the destructor would leave this context alone; it
        // has to be destroyed by hand.
        eglDestroyContext(m.display, m.context);
        throw std::runtime_error("the OpenGL ES context cannot be made current without a surface");
    }
    m.ownsContext = true;
    d->Init();
    return d;
}

// Works in the context current on the calling thread without owning it, so that context must be
// current for later calls too, the destructor included. EndFrame calls present after its copy;
// with an empty one, frames stay offscreen.
std::unique_ptr<GlesDevice> GlesDevice::CreateOnCurrentContext(std::function<void()> present) {
    std::unique_ptr<GlesDevice> d(new GlesDevice());
    d->impl_->present = std::move(present);
    d->Init();
    return d;
}

void GlesDevice::Init() {
    auto& m = *impl_;
    description_ = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))) + " | " +
                   reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    glGenBuffers(1, &m.instanceRing);
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceRing);
    glBufferData(GL_ARRAY_BUFFER, kInstanceRingBytes, nullptr, GL_STREAM_DRAW);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m.white2D);
    glBindTexture(GL_TEXTURE_2D, m.white2D);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; with a single level the texture would be
    // incomplete and not sample white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glGenTextures(1, &m.white3D);
    glBindTexture(GL_TEXTURE_3D, m.white3D);
    glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // The blit quad: clip-space positions and texture coordinates.
    const Vertex quad[4] = {{{-1, -1, 0}, {}, {}, {255, 255, 255, 255}, {0, 0}, {}},
                            {{1, -1, 0}, {}, {}, {255, 255, 255, 255}, {1, 0}, {}},
                            {{-1, 1, 0}, {}, {}, {255, 255, 255, 255}, {0, 1}, {}},
                            {{1, 1, 0}, {}, {}, {255, 255, 255, 255}, {1, 1}, {}}};
    // The quad is drawn as a strip, so its corners run bottom left, bottom right, top left, top
    // right. Only position and uv0 are enabled as arrays; the other attributes use their constant
    // values.
    glGenVertexArrays(1, &m.blitVao);
    glBindVertexArray(m.blitVao);
    glGenBuffers(1, &m.blitVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.blitVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(kUV0);
    glVertexAttribPointer(kUV0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv0)));
    glBindVertexArray(0);
    // Attributes a blit leaves out read these.
    glVertexAttrib4f(kColor, 1, 1, 1, 1);
    for (GLuint i = 0; i < 4; ++i) glVertexAttrib4f(kInstance + i, i == 0, i == 1, i == 2, i == 3);
    glFrontFace(GL_CW);  // the view matrix mirrors z: front faces wind clockwise on screen
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    // Rows are tightly packed: a one-channel slice 3 pixels wide has 3 bytes a row, where the
    // default alignment of 4 would make GL step by 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &m.maxDrawBuffers);
    InvalidateState();
}

// DetachAll runs first, while the context and the handle maps are still there. An owned context
// goes last, since the deletes need it current; a context that belongs to the caller is left as it
// is.
GlesDevice::~GlesDevice() {
    DetachAll();
    auto& m = *impl_;
    for (auto& [k, p] : programs_)
        if (p->program) glDeleteProgram(p->program);
    programs_.clear();
    for (auto& [k, t] : m.combined) glDeleteFramebuffers(1, &t.fbo);
    m.combined.clear();
    FreeTarget(m.frame);
    glDeleteBuffers(1, &m.instanceRing);
    glDeleteTextures(1, &m.white2D);
    glDeleteTextures(1, &m.white3D);
    glDeleteVertexArrays(1, &m.blitVao);
    glDeleteBuffers(1, &m.blitVbo);
    if (m.ownsContext) {
        eglMakeCurrent(m.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m.display, m.context);
        eglReleaseThread();
    }
}

// Deletes the GL objects behind a handle and ignores a handle that is not in the map. GL may hand
// out a deleted name again, so mirrored bindings of a deleted texture are cleared, or binding a
// new texture of the same name would be skipped.
void GlesDevice::FreeGpu(GpuKind kind, std::uint64_t handle) {
    auto& m = *impl_;
    switch (kind) {
        case GpuKind::Mesh:
            if (auto it = m.meshes.find(handle); it != m.meshes.end()) {
                if (m.vao == it->second.vao) m.vao = 0;
                glDeleteVertexArrays(1, &it->second.vao);
                glDeleteBuffers(1, &it->second.vbo);
                glDeleteBuffers(1, &it->second.ibo);
                m.meshes.erase(it);
            }
            break;
        case GpuKind::Texture2D:
        case GpuKind::Texture3D:
            if (auto it = m.textures.find(handle); it != m.textures.end()) {
                for (auto& t : m.unitTexture)
                    if (t == it->second.texture) t = ~0u;
                glDeleteTextures(1, &it->second.texture);
                m.textures.erase(it);
            }
            break;
        case GpuKind::Buffer:
            if (auto it = m.buffers.find(handle); it != m.buffers.end()) {
                glDeleteBuffers(1, &it->second);
                m.buffers.erase(it);
            }
            break;
        case GpuKind::RenderTexture:
            for (auto it = m.combined.begin(); it != m.combined.end();) {
                if (std::find(it->first.begin(), it->first.end(), handle) == it->first.end()) {
                    ++it;
                    continue;
                }
                if (m.bound == &it->second) m.bound = nullptr;
                glDeleteFramebuffers(1, &it->second.fbo);
                it = m.combined.erase(it);
            }
            if (auto it = m.targets.find(handle); it != m.targets.end()) {
                if (m.bound == &it->second) m.bound = nullptr;
                for (auto& t : m.unitTexture)
                    if (t == it->second.color) t = ~0u;
                FreeTarget(it->second);
                m.targets.erase(it);
            }
            break;
        case GpuKind::Count: break;
    }
}

void GlesDevice::BeginFrame(int width, int height) {
    GraphicsDevice::BeginFrame(width, height);
    auto& m = *impl_;
    if (m.frame.width != width || m.frame.height != height || !m.frame.fbo)
        if (!MakeTarget(m.frame, std::max(1, width), std::max(1, height), 24))
            throw std::runtime_error("the frame target is incomplete");
    std::fill(std::begin(m.unitTexture), std::end(m.unitTexture), ~0u);
    BindTarget(nullptr);
}

// With a present callback, copies the frame to framebuffer 0, stretched with linear filtering if
// the sizes differ, and then calls it. Without one, the picture stays in the frame target, where
// ReadPixels can fetch it.
void GlesDevice::EndFrame() {
    auto& m = *impl_;
    if (m.present) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.frame.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        int w = m.frame.width, h = m.frame.height;
        if (presentSize_) presentSize_(w, h);
        glBlitFramebuffer(0, 0, m.frame.width, m.frame.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // GL now has framebuffer 0 bound for drawing, so the next BindTarget must not be skipped.
        m.bound = nullptr;
        m.present();
    }
    glFlush();
}

void GlesDevice::Finish() { glFinish(); }

void GlesDevice::EnsureTarget(const RenderTexture& target) {
    auto& m = *impl_;
    if (target.device() == this) return;
    target.ReleaseGpu();
    Adopt(target, m.nextHandle++);
    if (!MakeTarget(m.targets[target.handle()], target.width(), target.height(), target.depthBits()))
        Console::Error("render texture " + target.name() + " is incomplete");
    std::fill(std::begin(m.unitTexture), std::end(m.unitTexture), ~0u);
    glBindFramebuffer(GL_FRAMEBUFFER, m.bound ? m.bound->fbo : 0);  // MakeTarget bound its own
}

// Null selects the frame target. The viewport is set along with the framebuffer because GL keeps
// the old one across binds, while targets may differ in size.
void GlesDevice::BindTarget(const RenderTexture* target) {
    auto& m = *impl_;
    const GlTarget* t = &m.frame;
    if (target) {
        EnsureTarget(*target);
        t = &m.targets[target->handle()];
    }
    if (m.bound == t) return;
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glViewport(0, 0, t->width, t->height);
    m.bound = t;
}

void GlesDevice::SetRenderTarget(const RenderTexture* target) { BindTarget(target); }

// A view that mirrors the scene flips the winding of its triangles, and culling would then drop
// the wrong side. Swapping the front face evens that out; clockwise is the setting Init starts
// with.
void GlesDevice::SetInvertCulling(bool invert) {
    if (invert == invertCulling()) return;
    GraphicsDevice::SetInvertCulling(invert);
    glFrontFace(invert ? GL_CCW : GL_CW);
}

// Draws into several colour targets at once, with depth from another target if wanted. Simple
// cases go to BindTarget; others get a framebuffer over the targets' own textures, made on first
// use and found again in combined by their handles.
void GlesDevice::SetRenderTargets(std::span<const RenderTexture* const> colors, const RenderTexture* depth) {
    auto& m = *impl_;
    // Null entries are dropped and later ones move down: with A, null, B, target A is attachment 0
    // and B is attachment 1.
    std::vector<const RenderTexture*> use;
    for (const RenderTexture* t : colors)
        if (t) use.push_back(t);
    if (use.size() > static_cast<std::size_t>(m.maxDrawBuffers)) {
        Console::Error("render targets: " + std::to_string(use.size()) + " colour targets, this device draws into " +
                       std::to_string(m.maxDrawBuffers) + " at most; the rest are left out");
        use.resize(static_cast<std::size_t>(m.maxDrawBuffers));
    }
    // A single colour target without a foreign depth target needs no combined framebuffer. With
    // neither colour nor depth this passes null, which means the frame target; depth alone goes on
    // to the code below.
    if (use.size() <= 1 && (!depth || depth == (use.empty() ? nullptr : use[0]))) {
        BindTarget(use.empty() ? depth : use[0]);
        return;
    }
    std::vector<std::uint64_t> key;
    for (const RenderTexture* t : use) {
        EnsureTarget(*t);
        key.push_back(t->handle());
    }
    if (depth) {
        EnsureTarget(*depth);
        // Handles count up from 1, so their complements sit at the far end of the range: 5 becomes
        // 2^64 - 6, which no colour handle reaches in practice.
        key.push_back(~depth->handle());  // told apart from the same texture as a colour target
    }
    auto [it, made] = m.combined.try_emplace(key);
    GlTarget& t = it->second;
    if (made) {
        // The viewport must fit every colour target, so width and height are each reduced to the
        // smallest: 1920x512 with 1024x1024 gives 1024x512. Depth alone uses the depth target's
        // size.
        const GlTarget& first = use.empty() ? m.targets[depth->handle()] : m.targets[use[0]->handle()];
        t.width = first.width;
        t.height = first.height;
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        std::vector<GLenum> buffers;
        for (std::size_t i = 0; i < use.size(); ++i) {
            const GlTarget& c = m.targets[use[i]->handle()];
            const GLenum at = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
            glFramebufferTexture2D(GL_FRAMEBUFFER, at, GL_TEXTURE_2D, c.color, 0);
            buffers.push_back(at);
            t.width = std::min(t.width, c.width);
            t.height = std::min(t.height, c.height);
        }
        if (depth && m.targets[depth->handle()].depth)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.targets[depth->handle()].depth);
        // A new framebuffer draws to attachment 0 by default. With depth alone nothing is attached
        // there, so colour output is switched off.
        if (buffers.empty()) {
            const GLenum none = GL_NONE;
            glDrawBuffers(1, &none);
        } else {
            glDrawBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Console::Error("render targets: the combination of " + std::to_string(use.size()) +
                           " colour targets and its depth target is incomplete");
        m.bound = nullptr;
    }
    if (m.bound == &t) return;
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.width, t.height);
    m.bound = &t;
}

void GlesDevice::Clear(bool color, bool depth, const Color& c) {
    GLbitfield bits = 0;
    if (color) {
        glClearColor(c.r, c.g, c.b, c.a);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        // glClear obeys the depth mask, which a draw without depth writes leaves off. The mask is
        // turned on first and recorded in zwrite, or the next ApplyState would compare against a
        // stale value.
        glDepthMask(GL_TRUE);
        impl_->zwrite = 1;
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
}

// Returns the program for a shader, pass and keyword list, building it on the first request. The
// keywords enter the key in the order given. When a shader fails to build, the error shader's
// program is cached under the failing key, so the message comes once and not with every draw.
// Entries are owned through pointers, so the returned reference survives later insertions.
GlesDevice::Program& GlesDevice::ProgramFor(const Shader& shader, const std::vector<std::string>& keywords, int pass) {
    // By the shader object, not its name: a shader registered again under a name gets new programs.
    std::string key = std::to_string(shader.instanceId()) + ' ' + shader.name() + " pass " + std::to_string(pass);
    for (const auto& k : keywords) key += ' ' + k;
    if (auto it = programs_.find(key); it != programs_.end()) return *it->second;

    auto compile = [](GLenum stage, const std::string& text, std::string& log) {
        GLuint s = glCreateShader(stage);
        const char* src = text.c_str();
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) log += InfoLog(s, false);
        return s;
    };
    auto build = [&](const Shader& s, const std::vector<std::string>& kw, int pass, std::string& log) -> GLuint {
        GLuint vs = compile(GL_VERTEX_SHADER, s.StageSource(false, kw, pass), log);
        GLuint fs = compile(GL_FRAGMENT_SHADER, s.StageSource(true, kw, pass), log);
        GLuint p = 0;
        if (log.empty()) {
            p = glCreateProgram();
            glAttachShader(p, vs);
            glAttachShader(p, fs);
            glLinkProgram(p);
            GLint ok = 0;
            glGetProgramiv(p, GL_LINK_STATUS, &ok);
            if (!ok) {
                log += InfoLog(p, true);
                glDeleteProgram(p);
                p = 0;
            }
        }
        glDeleteShader(vs);
        glDeleteShader(fs);
        return p;
    };

    auto prog = std::make_unique<Program>();
    std::string log;
    prog->shader = &shader;
    prog->state = shader.state(pass);
    prog->program = build(shader, keywords, pass, log);
    if (!prog->program) {
        lastShaderLog_ = WithFile(log, shader.file());
        std::string oneLine = lastShaderLog_;
        while (!oneLine.empty() && (oneLine.back() == '\n' || oneLine.back() == ' ')) oneLine.pop_back();
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        Console::Error("shader " + shader.name() + " does not compile, drawing with the error shader: " + oneLine);
        const Shader& error = *Shader::ErrorShader();
        std::string errorLog;
        prog->shader = &error;
        // The state has to change with the shader, or the error program would draw with the failed
        // pass's blending and depth settings.
        prog->state = error.state();
        prog->program = build(error, {}, 0, errorLog);
    }
    // What the program reads: uniforms (samplers get units) and storage blocks.
    GLint count = 0;
    glGetProgramiv(prog->program, GL_ACTIVE_UNIFORMS, &count);
    UseProgram(prog->program);
    int unit = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(prog->program, static_cast<GLuint>(i), sizeof name, &len, &size, &type, name);
        std::string n(name, static_cast<std::size_t>(len));
        if (n.rfind("gl_", 0) == 0) continue;
        // Arrays are reported with an index while the property goes by the bare name: _Weights[0]
        // is looked up as _Weights.
        if (auto b = n.find('['); b != std::string::npos) n.resize(b);
        GLint loc = glGetUniformLocation(prog->program, name);
        // Uniforms inside a block have no location and cannot be set one by one.
        if (loc < 0) continue;
        int u = -1;
        // Units are numbered in the order the samplers are found. The number is stored in the
        // program once, so BindProperties has only to bind a texture to that unit.
        if (type == GL_SAMPLER_2D || type == GL_SAMPLER_3D) {
            u = unit++;
            glUniform1i(loc, u);
        }
        prog->uniforms.push_back({loc, type, PropertyToID(n), u, false, {}});
    }
    GLint blocks = 0;
    glGetProgramInterfaceiv(prog->program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &blocks);
    for (GLint i = 0; i < blocks; ++i) {
        char name[256];
        GLsizei len = 0;
        glGetProgramResourceName(prog->program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), sizeof name, &len, name);
        const GLenum prop = GL_BUFFER_BINDING;
        GLint binding = 0;
        glGetProgramResourceiv(prog->program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1, &prop, 1, nullptr, &binding);
        prog->blocks.push_back({static_cast<GLuint>(binding), PropertyToID(std::string(name, static_cast<std::size_t>(len)))});
    }
    auto& slot = programs_[key];
    slot = std::move(prog);
    return *slot;
}

// Binds the mesh's vertex array, creating it on first use and refilling its buffers when the mesh
// version has moved since the last upload. Draw relies on the array still being bound when it adds
// the instance attributes.
void GlesDevice::UseMesh(const Mesh& mesh) {
    auto& m = *impl_;
    if (mesh.device() != this) {
        mesh.ReleaseGpu();
        Adopt(mesh, m.nextHandle++);
        GlMesh g;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        auto attr = [](GLuint loc, GLint n, GLenum type, GLboolean norm, std::size_t offset) {
            // The pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment. The
            // layout is therefore set once, and later uploads into the same vbo need no new
            // pointers.
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, type, norm, sizeof(Vertex), reinterpret_cast<void*>(offset));
        };
        attr(kPosition, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, position));
        attr(kNormal, 3, GL_FLOAT, GL_FALSE, offsetof(Vertex, normal));
        attr(kTangent, 4, GL_FLOAT, GL_FALSE, offsetof(Vertex, tangent));
        attr(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, color));
        attr(kUV0, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, uv0));
        attr(kUV1, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, uv1));
        // Instance matrices come from an array only for instanced draws (else a constant).
        for (GLuint i = 0; i < 4; ++i) glVertexAttribDivisor(kInstance + i, 1);
        m.meshes[mesh.handle()] = g;
        m.vao = g.vao;
    } else {
        BindVao(m.meshes[mesh.handle()].vao);
    }
    if (mesh.uploadedVersion() == mesh.version()) return;
    mesh.MarkUploaded();
    const auto& g = m.meshes[mesh.handle()];
    // The index buffer binding belongs to the vertex array, so this one must be bound before the
    // index upload below.
    BindVao(g.vao);
    const int n = mesh.vertexCount();
    // Elements start at zero, so short or missing normals, tangents and uvs are read as zeros.
    // Missing colours become white instead, which leaves a colour multiplied by them unchanged.
    std::vector<Vertex> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Vertex& x = v[static_cast<std::size_t>(i)];
        std::memcpy(x.position, &mesh.vertices()[i], sizeof x.position);
        if (i < static_cast<int>(mesh.normals().size())) std::memcpy(x.normal, &mesh.normals()[i], sizeof x.normal);
        if (i < static_cast<int>(mesh.tangents().size())) std::memcpy(x.tangent, &mesh.tangents()[i], sizeof x.tangent);
        if (i < static_cast<int>(mesh.colors32().size())) {
            const Color32 c = mesh.colors32()[i];
            x.color[0] = c.r; x.color[1] = c.g; x.color[2] = c.b; x.color[3] = c.a;
        } else {
            std::memset(x.color, 255, sizeof x.color);
        }
        if (i < static_cast<int>(mesh.uv().size())) std::memcpy(x.uv0, &mesh.uv()[i], sizeof x.uv0);
        if (i < static_cast<int>(mesh.uv2().size())) std::memcpy(x.uv1, &mesh.uv2()[i], sizeof x.uv1);
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices().size() * 4), mesh.indices().data(),
                 GL_STATIC_DRAW);
}

// Returns the GL name to sample, creating and uploading the texture first if needed. unit is the
// sampler's own unit, so a bind made for an upload lands where the caller wants the texture
// anyway. Null gives the white texture of the wanted dimension.
unsigned GlesDevice::TextureName(const Texture* t, bool is3D, unsigned unit) {
    auto& m = *impl_;
    if (!t) return is3D ? m.white3D : m.white2D;
    if (t->gpuKind() == GpuKind::RenderTexture) {
        auto* rt = static_cast<const RenderTexture*>(t);
        EnsureTarget(*rt);
        GlTarget& rtg = m.targets[rt->handle()];
        const GLint filter = rt->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
        if (rtg.filter != filter) {
            rtg.filter = filter;
            BindUnitTexture(unit, GL_TEXTURE_2D, rtg.color);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        }
        return rtg.color;
    }
    auto* t2 = t->gpuKind() == GpuKind::Texture2D ? static_cast<const Texture2D*>(t) : nullptr;
    auto* t3 = t->gpuKind() == GpuKind::Texture3D ? static_cast<const Texture3D*>(t) : nullptr;
    if (!t2 && !t3) return is3D ? m.white3D : m.white2D;
    const GLenum target = t3 ? GL_TEXTURE_3D : GL_TEXTURE_2D;
    if (t->device() != this) {
        t->ReleaseGpu();
        Adopt(*t, m.nextHandle++);
        // The -1 values differ from every real setting, so filter and wrap are sent on first use.
        // No mipmaps are uploaded, and with the default minifying filter the texture would be
        // incomplete.
        GlTexture g{0, target, -1, -1};
        glGenTextures(1, &g.texture);
        m.textures[t->handle()] = g;
    }
    GlTexture& g = m.textures[t->handle()];
    BindUnitTexture(unit, target, g.texture);  // uploads and parameters go to the bound texture
    if (t->uploadedVersion() != t->version()) {
        t->MarkUploaded();
        if (t2) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t2->width(), t2->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         t2->rawData().data());
        } else if (t3->format() == Texture3D::Format::Alpha8) {
            glTexImage3D(GL_TEXTURE_3D, 0, GL_R8, t3->width(), t3->height(), t3->depth(), 0, GL_RED, GL_UNSIGNED_BYTE,
                         t3->data().data());
            // The single channel is routed to alpha: a stored 128 samples as (0, 0, 0, 0.502),
            // where GL_R8 alone would put it in red.
            const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
            for (int i = 0; i < 4; ++i) glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_R + i, swizzle[i]);
        } else {
            glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, t3->width(), t3->height(), t3->depth(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         t3->data().data());
        }
    }
    const GLint filter = t->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = t->wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    if (g.filter != filter) {
        g.filter = filter;
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    }
    if (g.wrap != wrap) {
        g.wrap = wrap;
        glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
        if (t3) glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);
    }
    return g.texture;
}

// Creates the buffer on first use and uploads it when its version has moved. The upload goes
// through GL_COPY_WRITE_BUFFER, which no draw reads from, so vertex, index and indirect bindings
// stay as they are.
unsigned GlesDevice::BufferName(const GraphicsBuffer& b) {
    auto& m = *impl_;
    if (b.device() != this) {
        b.ReleaseGpu();
        Adopt(b, m.nextHandle++);
        GLuint name = 0;
        glGenBuffers(1, &name);
        m.buffers[b.handle()] = name;
    }
    GLuint name = m.buffers[b.handle()];
    if (b.uploadedVersion() != b.version()) {
        b.MarkUploaded();
        glBindBuffer(GL_COPY_WRITE_BUFFER, name);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(b.sizeInBytes()), b.data().data(), GL_DYNAMIC_DRAW);
    }
    return name;
}

// Sends only settings that differ from the last ones. The mirror holds ints so that -1 can mean
// unknown beside 0 and 1.
void GlesDevice::ApplyState(const RenderState& s) {
    auto& m = *impl_;
    const int blend = static_cast<int>(s.blend);
    if (m.blend != blend) {
        m.blend = blend;
        if (s.blend == RenderState::Blend::Off) glDisable(GL_BLEND);
        else {
            glEnable(GL_BLEND);
            // Alpha has its own factors so that coverage builds up: 0.5 drawn over 0.5 gives 0.5 +
            // 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
            if (s.blend == RenderState::Blend::Alpha)
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            else glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        }
    }
    if (m.zwrite != s.zwrite) { m.zwrite = s.zwrite; glDepthMask(s.zwrite ? GL_TRUE : GL_FALSE); }
    if (m.ztestAlways != s.ztestAlways) { m.ztestAlways = s.ztestAlways; glDepthFunc(s.ztestAlways ? GL_ALWAYS : GL_LEQUAL); }
    if (m.cull != s.cullBack) { m.cull = s.cullBack; s.cullBack ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE); }
}

// Fills the uniforms, samplers and storage blocks of a program, which must already be current
// because the glUniform calls act on it. A value comes from the first sheet that has it: the
// draw's own properties, the material, the globals, then the shader's defaults. A blit passes no
// call and perhaps no material, and the search then starts further down.
void GlesDevice::BindProperties(Program& p, const DrawCall* call, const Material* material, const Texture* mainTex) {
    const PropertySheet* set = call && call->properties ? &call->properties->properties() : nullptr;
    const PropertySheet* mat = material ? &material->properties() : nullptr;
    const PropertySheet& globals = Shader::Globals();
    const PropertySheet& defaults = p.shader->defaults();
    auto find = [&](int id) -> const PropertyValue* {
        const PropertyValue* v = nullptr;
        if (set) v = set->Find(id);
        if (!v && mat) v = mat->Find(id);
        if (!v) v = globals.Find(id);
        if (!v) v = defaults.Find(id);
        return v;
    };
    for (auto& u : p.uniforms) {
        const PropertyValue* v = find(u.property);
        // Skips values the program already holds.
        auto fresh = [&u](const float* x, std::size_t n) {
            // set covers the first call, when last holds zeros that were not sent. The comparison
            // is by bytes, so 0 and -0 count as different and an identical NaN as equal.
            if (u.set && std::memcmp(u.last, x, n * sizeof(float)) == 0) return false;
            std::memcpy(u.last, x, n * sizeof(float));
            u.set = true;
            return true;
        };
        switch (u.type) {
            case GL_FLOAT: {
                float f = 0;
                if (v) {
                    if (auto* x = std::get_if<float>(v)) f = *x;
                    else if (auto* x4 = std::get_if<glm::vec4>(v)) f = x4->x;
                }
                if (fresh(&f, 1)) glUniform1f(u.location, f);
                break;
            }
            case GL_FLOAT_VEC2:
            case GL_FLOAT_VEC3:
            case GL_FLOAT_VEC4: {
                glm::vec4 x(0);
                if (v) {
                    if (auto* x4 = std::get_if<glm::vec4>(v)) x = *x4;
                    else if (auto* f = std::get_if<float>(v)) x = glm::vec4(*f);
                }
                if (!fresh(&x.x, 4)) break;
                if (u.type == GL_FLOAT_VEC4) glUniform4fv(u.location, 1, &x.x);
                else if (u.type == GL_FLOAT_VEC3) glUniform3fv(u.location, 1, &x.x);
                else glUniform2fv(u.location, 1, &x.x);
                break;
            }
            case GL_FLOAT_MAT4: {
                glm::mat4 x(1);
                if (v)
                    if (auto* m4 = std::get_if<glm::mat4>(v)) x = *m4;
                if (fresh(&x[0][0], 16)) glUniformMatrix4fv(u.location, 1, GL_FALSE, &x[0][0]);
                break;
            }
            case GL_SAMPLER_2D:
            case GL_SAMPLER_3D: {
                const Texture* t = nullptr;
                if (mainTex && u.property == impl_->mainTexId) t = mainTex;
                else if (v)
                    if (auto* tp = std::get_if<std::shared_ptr<Texture>>(v)) t = tp->get();
                const bool is3D = u.type == GL_SAMPLER_3D;
                // A 3D texture cannot be bound to the 2D target, nor the reverse, so a mismatch
                // falls back to the white texture.
                if (t && is3D != (t->gpuKind() == GpuKind::Texture3D)) t = nullptr;
                GLuint name = TextureName(t, is3D, static_cast<unsigned>(u.unit));
                // TextureName binds only when it has to upload or set something; white textures
                // and unchanged render textures reach the unit here.
                BindUnitTexture(static_cast<unsigned>(u.unit), is3D ? GL_TEXTURE_3D : GL_TEXTURE_2D, name);
                break;
            }
            default: break;
        }
    }
    for (const auto& b : p.blocks) {
        const PropertyValue* v = find(b.property);
        auto* buf = v ? std::get_if<std::shared_ptr<GraphicsBuffer>>(v) : nullptr;
        if (buf && *buf) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, b.binding, BufferName(**buf));
    }
}

// Appends matrices to the shared instance buffer and returns their byte offset. Moving forward
// keeps data intact that earlier draws may still be reading. When the rest is too short, the store
// is replaced and GL keeps the old one until its draws finish: at offset 4194240, two matrices
// would end at 4194368, past 4194304, so they go to offset 0.
std::size_t GlesDevice::PushInstances(const glm::mat4* matrices, std::size_t count) {
    auto& m = *impl_;
    const std::size_t bytes = count * sizeof(glm::mat4);
    glBindBuffer(GL_ARRAY_BUFFER, m.instanceRing);
    if (m.ringOffset + bytes > kInstanceRingBytes) {
        glBufferData(GL_ARRAY_BUFFER, kInstanceRingBytes, nullptr, GL_STREAM_DRAW);  // a fresh store
        m.ringOffset = 0;
    }
    const std::size_t at = m.ringOffset;
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(bytes), matrices);
    m.ringOffset += bytes;
    return at;
}

// Draws one submesh as a single object, as a batch of instances, or indirectly with arguments from
// a buffer. All three feed the same instance matrix attribute, as a constant or as an array, so
// one program serves them all.
void GlesDevice::Draw(const DrawCall& call) {
    if (!call.mesh || !call.material || call.mesh->vertexCount() == 0 || !call.mesh->valid()) return;
    const SubMesh sub = call.mesh->GetSubMesh(call.subMesh);
    // An indirect draw takes its index count from the arguments buffer, so an empty submesh does
    // not stop it.
    if (sub.indexCount <= 0 && !call.arguments) return;
    auto& m = *impl_;
    if (!m.bound) BindTarget(nullptr);
    // The material's variant, looked up again only after a keyword change.
    auto& variant = call.material->variantCache();
    // A change in any of these can call for another program. Comparing them spares most draws the
    // string key that ProgramFor builds.
    if (variant.device != m.serial || variant.keywords != call.material->keywordsVersion() ||
        variant.globalKeywords != Shader::GlobalKeywordsVersion() || variant.pass != call.pass) {
        const Shader& shader = *call.material->shader();
        if (call.pass < 0 || call.pass >= shader.passCount()) return;  // no such pass: nothing to draw
        variant = {m.serial, call.material->keywordsVersion(), Shader::GlobalKeywordsVersion(), call.pass,
                   &ProgramFor(shader, shader.VariantKeywords(call.material->keywords()), call.pass)};
    }
    Program& p = *static_cast<Program*>(variant.program);
    // The order matters: the program must be current for BindProperties, and the mesh's vertex
    // array must be bound for the attribute calls below.
    UseProgram(p.program);
    ApplyState(p.state);
    BindProperties(p, &call, call.material, nullptr);
    UseMesh(*call.mesh);
    // GL wants a byte offset into the index buffer, so an indexStart of 36 becomes 144.
    const void* indices = reinterpret_cast<void*>(static_cast<std::uintptr_t>(sub.indexStart) * 4);
    if (!call.arguments && call.instances.empty()) {
        // One object: its matrix as the instance attribute's constant value.
        for (GLuint c = 0; c < 4; ++c) glVertexAttrib4fv(kInstance + c, &call.objectToWorld[static_cast<int>(c)][0]);
        // The instance arrays are disabled in the mesh's vertex array at this point, so the shader
        // reads the constant matrix.
        glDrawElementsBaseVertex(GL_TRIANGLES, sub.indexCount, GL_UNSIGNED_INT, indices, sub.baseVertex);
        return;
    }
    // Per-instance matrices: the draw's own, or the structured buffer an indirect draw names.
    GLuint instanceBuffer = m.instanceRing;
    std::size_t offset = 0;
    if (call.arguments) {
        const PropertyValue* v = call.properties ? call.properties->properties().Find(m.matrixBufferId) : nullptr;
        if (!v) v = call.material->properties().Find(m.matrixBufferId);
        auto* buf = v ? std::get_if<std::shared_ptr<GraphicsBuffer>>(v) : nullptr;
        // The second 32-bit word of an indexed indirect command is its instance count. A matrix
        // buffer is accepted only with 64-byte elements and at least that many of them, or the
        // draw would read past its end.
        const auto count = call.arguments->Read<std::uint32_t>(static_cast<std::size_t>(call.argumentsOffset) + 4);
        if (buf && *buf && (*buf)->stride() == 64 && static_cast<std::size_t>((*buf)->count()) >= count) {
            instanceBuffer = BufferName(**buf);
        } else {
            // No matrix per instance: every instance at the identity (the attribute's constant).
            instanceBuffer = 0;
            for (GLuint c = 0; c < 4; ++c) glVertexAttrib4f(kInstance + c, c == 0, c == 1, c == 2, c == 3);
        }
    } else {
        offset = PushInstances(call.instances.data(), call.instances.size());
    }
    if (instanceBuffer) {
        // The pointer calls below capture this buffer. offset is where PushInstances put the
        // batch, or 0 for a named buffer, and columns follow in 16-byte steps: column 2 of a batch
        // at 640 starts at 672.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        for (GLuint i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(kInstance + i);
            glVertexAttribPointer(kInstance + i, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  reinterpret_cast<void*>(offset + i * sizeof(glm::vec4)));
        }
    }
    if (call.arguments) {
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, BufferName(*call.arguments));
        glDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(static_cast<std::uintptr_t>(call.argumentsOffset)));
    } else {
        glDrawElementsInstancedBaseVertex(GL_TRIANGLES, sub.indexCount, GL_UNSIGNED_INT, indices,
                                          static_cast<GLsizei>(call.instances.size()), sub.baseVertex);
    }
    // The enables are stored in the mesh's vertex array. Left on, they would make the next single
    // draw of this mesh read old matrices instead of its constant.
    if (instanceBuffer)
        for (GLuint i = 0; i < 4; ++i) glDisableVertexAttribArray(kInstance + i);
}

// Draws source over the whole of target with one pass of the material, or with the copy shader
// when there is none. A null source means the picture in the target now bound, a null target means
// the frame, and target stays bound afterwards.
void GlesDevice::Blit(const Texture* source, const RenderTexture* target, const Material* material, int pass) {
    auto& m = *impl_;
    const Shader& shader = material ? *material->shader() : *Shader::Find("KZ9/Internal/Copy");
    if (!material) pass = 0;
    if (pass < 0 || pass >= shader.passCount()) return;  // no such pass: nothing to draw
    // Reading the target being drawn is undefined: copy it first.
    std::shared_ptr<RenderTexture> copy;
    if (target) EnsureTarget(*target);
    // Taken by value before any rebinding, because BindTarget changes m.bound and with it what a
    // null source refers to.
    const GlTarget from = source && source == target ? m.targets[target->handle()] : m.bound ? *m.bound : m.frame;
    if (!source || source == target) {
        copy = std::make_shared<RenderTexture>(from.width, from.height, 0);
        BindTarget(copy.get());
        // Only the read side moves, so the copy stays the draw target. Afterwards the read side
        // goes back to the copy, since BindTarget has recorded it as bound for both.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
        glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, from.width, from.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.targets[copy->handle()].fbo);
        source = copy.get();
    }
    BindTarget(target);
    Program& p = ProgramFor(shader, material ? shader.VariantKeywords(material->keywords()) : std::vector<std::string>{}, pass);
    UseProgram(p.program);
    ApplyState(p.state);
    BindProperties(p, nullptr, material, source);
    // Blits have no object: the instance matrix a mesh draw left as the constant goes back to one.
    for (GLuint c = 0; c < 4; ++c) glVertexAttrib4f(kInstance + c, c == 0, c == 1, c == 2, c == 3);
    BindVao(m.blitVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (copy) copy->ReleaseGpu();
}

// Reads a target, or the frame for null, into out as RGBA bytes, resizing out to fit. Rows come
// bottom first, as GL counts them. A render texture with no GL objects on this device gives false
// and leaves out alone.
bool GlesDevice::ReadPixels(const RenderTexture* source, Texture2D& out) {
    auto& m = *impl_;
    if (source && source->device() != this) return false;
    const GlTarget& t = source ? m.targets[source->handle()] : m.frame;
    if (!t.fbo) return false;
    out.Resize(t.width, t.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, out.mutableRawData().data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.bound ? m.bound->fbo : 0);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace kz9::engine
