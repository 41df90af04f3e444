// The OpenGL ES device on this machine's GPU (Mesa's llvmpipe where there is none):
//  - 1,000,000 instances of a quad as instanced draws of 1023 beside one indirect draw whose
//    matrices live in a GPU buffer, both in the same run;
//  - the CPU cost per draw of a command list of plain draws beside the same draws issued as raw
//    GL ES calls (one program, one vertex array, a model-matrix attribute and a draw call each).
//    Only the issuing is timed (the driver's own work per call included); the GPU's drawing,
//    waited for after each batch, is not.
#include <benchmark/benchmark.h>

#include <GLES3/gl32.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/StaticState.h"
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/GraphicsBuffer.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/gles/GlesDevice.h"

namespace {
using namespace kz9::engine;

constexpr int kInstances = 1'000'000;
constexpr int kDraws = 2000;

struct Scene {
    std::unique_ptr<GlesDevice> device;
    std::shared_ptr<Mesh> quad = Mesh::Quad();
    std::shared_ptr<Material> material;
    std::vector<glm::mat4> matrices;
    std::shared_ptr<GraphicsBuffer> matrixBuffer, args;
    Scene() {
        device = GlesDevice::CreateHeadless();
        GraphicsDevice::SetCurrent(device.get());
        material = std::make_shared<Material>("KZ9/Scene/Standard");
        material->EnableKeyword("KZ9_UNLIT");
        Shader::SetGlobalMatrix("kz9_MatrixVP", glm::mat4(1));
        matrices.resize(kInstances);
        for (int i = 0; i < kInstances; ++i) {
            glm::mat4 m(0.001f);
            m[3] = {(i % 1000) / 500.f - 1.f, (i / 1000) / 500.f - 1.f, 0, 1};
            matrices[static_cast<std::size_t>(i)] = m;
        }
        matrixBuffer = std::make_shared<GraphicsBuffer>(GraphicsBuffer::Target::Structured, kInstances, 64);
        matrixBuffer->SetData(matrices);
        args = std::make_shared<GraphicsBuffer>(GraphicsBuffer::Target::IndirectArguments, 1, 20);
        const std::uint32_t a[5] = {6, kInstances, 0, 0, 0};
        args->SetData(std::span<const std::uint32_t>(a));
        device->BeginFrame(128, 128);
    }
};

Scene& TheScene() {
    static Scene s;
    return s;
}

void BM_Million_Instanced1023(benchmark::State& state) {
    auto& s = TheScene();
    CommandBuffer list;
    for (int i = 0; i < kInstances; i += CommandBuffer::kMaxInstances)
        list.DrawMeshInstanced(s.quad, 0, s.material, 0, s.matrices.data() + i,
                               std::min(CommandBuffer::kMaxInstances, kInstances - i));
    for (auto _ : state) {
        list.Execute(s.device.get(), nullptr);
        s.device->Finish();
    }
    state.counters["draws"] = list.sizeInCommands();
    state.counters["instances/s"] = benchmark::Counter(kInstances, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Million_Instanced1023)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shader reads each matrix from the structured buffer (KZ9_INSTANCE_BUFFER) or, with
// `attribute`, from the same buffer bound as the per-instance attribute stream.
void Million_OneIndirect(benchmark::State& state, bool attribute) {
    auto& s = TheScene();
    auto mat = std::make_shared<Material>(*s.material);
    if (!attribute) mat->EnableKeyword("KZ9_INSTANCE_BUFFER");
    MaterialPropertyBlock block;
    block.SetBuffer("_MatrixBuffer", s.matrixBuffer);
    CommandBuffer list;
    list.DrawMeshInstancedIndirect(s.quad, 0, mat, 0, s.args, 0, &block);
    for (auto _ : state) {
        list.Execute(s.device.get(), nullptr);
        s.device->Finish();
    }
    state.counters["draws"] = 1;
    state.counters["instances/s"] = benchmark::Counter(kInstances, benchmark::Counter::kIsIterationInvariantRate);
}
void BM_Million_OneIndirect(benchmark::State& state) { Million_OneIndirect(state, false); }
BENCHMARK(BM_Million_OneIndirect)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Million_OneIndirectAttribute(benchmark::State& state) { Million_OneIndirect(state, true); }
BENCHMARK(BM_Million_OneIndirectAttribute)->Unit(benchmark::kMillisecond)->UseRealTime();

// Times `issue`, then waits for the GPU outside the timing.
template <class F>
void TimeIssue(benchmark::State& state, GlesDevice& device, F&& issue) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        issue();
        const auto t1 = std::chrono::steady_clock::now();
        device.Finish();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["per_draw"] = benchmark::Counter(kDraws, benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

// kDraws small quads through a command list.
void BM_DrawCost_CommandList(benchmark::State& state) {
    auto& s = TheScene();
    CommandBuffer list;
    for (int i = 0; i < kDraws; ++i) list.DrawMesh(s.quad, s.matrices[static_cast<std::size_t>(i)], s.material);
    list.Execute(s.device.get(), nullptr);  // programs compiled, mesh uploaded
    s.device->Finish();
    TimeIssue(state, *s.device, [&] { list.Execute(s.device.get(), nullptr); });
}
BENCHMARK(BM_DrawCost_CommandList)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The same draws as raw GL ES calls: the baseline.
void BM_DrawCost_RawGles(benchmark::State& state) {
    auto& s = TheScene();
    auto shader = Shader::Find("KZ9/Scene/Standard");
    auto compile = [](GLenum stage, const std::string& text) {
        GLuint sh = glCreateShader(stage);
        const char* src = text.c_str();
        glShaderSource(sh, 1, &src, nullptr);
        glCompileShader(sh);
        return sh;
    };
    GLuint vs = compile(GL_VERTEX_SHADER, shader->StageSource(false, {"KZ9_UNLIT"}));
    GLuint fs = compile(GL_FRAGMENT_SHADER, shader->StageSource(true, {"KZ9_UNLIT"}));
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(fs);
    const GLint vp = glGetUniformLocation(prog, "kz9_MatrixVP"), color = glGetUniformLocation(prog, "_Color");
    const float verts[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
    const std::uint32_t idx[] = {0, 3, 2, 0, 2, 1};
    GLuint vao, vbo, ibo;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof verts, verts, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STATIC_DRAW);
    const glm::mat4 id(1);
    TimeIssue(state, *s.device, [&] {
        glUseProgram(prog);
        glUniformMatrix4fv(vp, 1, GL_FALSE, &id[0][0]);
        glUniform4f(color, 1, 1, 1, 1);
        glBindVertexArray(vao);
        for (int i = 0; i < kDraws; ++i) {
            const glm::mat4& m = s.matrices[static_cast<std::size_t>(i)];
            for (GLuint c = 0; c < 4; ++c) glVertexAttrib4fv(6 + c, &m[static_cast<int>(c)][0]);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        }
    });
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteProgram(prog);
    s.device->InvalidateState();
}
BENCHMARK(BM_DrawCost_RawGles)->Unit(benchmark::kMicrosecond)->UseManualTime();

}  // namespace
