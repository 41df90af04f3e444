/*
 * Records drawing commands and replays them in order against a device. The recording methods check
 * their arguments and append to commands_; Execute walks the list and leaves it in place, so it
 * can be run again. Mesh draws keep copies of their matrices and properties, while renderer draws
 * look theirs up at replay. Global values, keywords and view matrices are applied even without a
 * device, and the remaining commands are skipped then. Those shader settings are global, so they
 * stay in force after the list ends.
 */
#include "engine/graphics/CommandBuffer.h"

#include <algorithm>
#include <stdexcept>

#include <glm/matrix.hpp>

#include "engine/core/Transform.h"
#include "engine/graphics/GraphicsBuffer.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"

namespace kz9::engine {

void CommandBuffer::DrawMesh(std::shared_ptr<Mesh> mesh, const glm::mat4& matrix, std::shared_ptr<Material> material,
                             int subMesh, int pass, const MaterialPropertyBlock* properties) {
    // A missing mesh or material records nothing and raises no error.
    if (!mesh || !material) return;
    Draw d{std::move(mesh), subMesh, std::move(material), pass, std::nullopt, matrix, {}, nullptr, 0};
    // The block is copied, so the caller may change or destroy its own after this call.
    if (properties) d.properties = *properties;
    commands_.push_back(std::move(d));
}

void CommandBuffer::DrawMeshInstanced(std::shared_ptr<Mesh> mesh, int subMesh, std::shared_ptr<Material> material,
                                      int pass, const glm::mat4* matrices, int count,
                                      const MaterialPropertyBlock* properties) {
    // The count is checked before the mesh and material, so a bad count is reported even when
    // there is nothing to draw. The message spells the limit out and must change together with
    // kMaxInstances.
    if (count > kMaxInstances)
        throw std::invalid_argument("an instanced draw takes at most 1023 instances, not " + std::to_string(count));
    // A null matrix pointer is accepted when the count is 0, which then records nothing.
    if (count < 0 || (count > 0 && !matrices)) throw std::invalid_argument("an instanced draw needs its matrices");
    if (count == 0 || !mesh || !material) return;
    // The matrices are copied out of the caller's array, and the single matrix is left as
    // identity.
    Draw d{std::move(mesh), subMesh, std::move(material), pass, std::nullopt, glm::mat4(1),
           std::vector<glm::mat4>(matrices, matrices + count), nullptr, 0};
    if (properties) d.properties = *properties;
    commands_.push_back(std::move(d));
}

void CommandBuffer::DrawMeshInstancedIndirect(std::shared_ptr<Mesh> mesh, int subMesh, std::shared_ptr<Material> material,
                                              int pass, std::shared_ptr<GraphicsBuffer> arguments, int argumentsOffset,
                                              const MaterialPropertyBlock* properties) {
    if (!arguments || arguments->target() != GraphicsBuffer::Target::IndirectArguments)
        throw std::invalid_argument("an indirect draw needs an indirect-argument buffer");
    // The negative test comes first because the cast would turn such an offset into a huge number.
    // In a 100-byte buffer, offset 80 passes (80 + 20 = 100) and 81 throws.
    if (argumentsOffset < 0 || static_cast<std::size_t>(argumentsOffset) + 20 > arguments->sizeInBytes())
        throw std::invalid_argument("the indirect arguments lie outside their buffer");
    if (!mesh || !material) return;
    // The list shares the buffer and does not read the arguments here; Execute hands the buffer
    // and offset to the device.
    Draw d{std::move(mesh), subMesh, std::move(material), pass, std::nullopt, glm::mat4(1), {}, std::move(arguments),
           argumentsOffset};
    if (properties) d.properties = *properties;
    commands_.push_back(std::move(d));
}

// A null target is recorded as it is and stands for the camera's target, which is not known until
// Execute.
void CommandBuffer::SetRenderTarget(std::shared_ptr<RenderTexture> target) { commands_.push_back(SetTarget{std::move(target)}); }
void CommandBuffer::SetRenderTarget(std::shared_ptr<RenderTexture> target, RenderBufferLoadAction load,
                                    RenderBufferStoreAction store) {
    commands_.push_back(SetTarget{std::move(target), load, store});
}
void CommandBuffer::DrawRenderer(const std::shared_ptr<Renderer>& renderer, std::shared_ptr<Material> material,
                                 int subMesh, int pass) {
    // The renderer's mesh, properties and position are not captured here. Execute reads them, so
    // the draw shows their state at replay.
    if (IsNil(renderer) || !material) return;
    commands_.push_back(DrawRendererCommand{renderer, std::move(material), subMesh, pass});
}
void CommandBuffer::SetRenderTarget(std::vector<std::shared_ptr<RenderTexture>> colors,
                                    std::shared_ptr<RenderTexture> depth) {
    // Dropping nulls moves later buffers down a place. Unlike the single-target form, null here
    // does not mean the camera's target.
    colors.erase(std::remove(colors.begin(), colors.end(), nullptr), colors.end());
    commands_.push_back(SetTargets{std::move(colors), std::move(depth)});
}
void CommandBuffer::ClearRenderTarget(bool depth, bool color, const Color& background) {
    commands_.push_back(ClearTarget{depth, color, background});
}
void CommandBuffer::BlitTexture(std::shared_ptr<Texture> source, std::shared_ptr<RenderTexture> target,
                                std::shared_ptr<Material> material, int pass) {
    commands_.push_back(Blit{std::move(source), std::move(target), std::move(material), pass});
}
// The name becomes an id at recording, so replay does no name lookup for these globals.
void CommandBuffer::SetGlobalFloat(std::string_view n, float v) { commands_.push_back(SetGlobal{PropertyToID(n), v}); }
void CommandBuffer::SetGlobalVector(std::string_view n, const glm::vec4& v) {
    commands_.push_back(SetGlobal{PropertyToID(n), v});
}
void CommandBuffer::SetGlobalMatrix(std::string_view n, const glm::mat4& m) {
    commands_.push_back(SetGlobal{PropertyToID(n), m});
}
void CommandBuffer::SetGlobalTexture(std::string_view n, std::shared_ptr<Texture> t) {
    commands_.push_back(SetGlobal{PropertyToID(n), std::move(t)});
}

void CommandBuffer::Execute(GraphicsDevice* device, const std::shared_ptr<RenderTexture>& cameraTarget) const {
    // Walks by index because a keyword restore has to look back from its own position.
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const Command& c = commands_[i];
        if (auto* g = std::get_if<SetGlobal>(&c)) { Shader::Globals().Set(g->id, g->value); continue; }
        if (auto* k = std::get_if<SetKeyword>(&c)) {
            bool on = k->enabled;
            if (k->restore) {
                // A restore takes the state saved by the nearest earlier change of the same
                // keyword in this list. If the keyword was off, then "enable, restore" finds
                // before = false and turns it off again. After "enable, disable, restore" the
                // nearest change is the disable, whose before is true, so the keyword ends on.
                on = Shader::IsKeywordEnabled(k->keyword);  // no earlier change: as it stands
                for (std::size_t j = i; j-- > 0;) {
                    auto* e = std::get_if<SetKeyword>(&commands_[j]);
                    if (e && !e->restore && e->keyword == k->keyword) { on = e->before; break; }
                }
            } else {
                // Saved before the change is applied and overwritten at each run, so a restore
                // later in the list sees this run's state and not that of a previous one.
                k->before = Shader::IsKeywordEnabled(k->keyword);
            }
            on ? Shader::EnableKeyword(k->keyword) : Shader::DisableKeyword(k->keyword);
            continue;
        }
        if (auto* vp = std::get_if<SetViewProjection>(&c)) {
            // The projection is converted as for drawing into a texture. The combined matrix is
            // built from the converted one, so the P and VP globals agree.
            const glm::mat4 proj = device ? device->GpuProjection(vp->projection, true) : vp->projection;
            Shader::SetGlobalMatrix("kz9_MatrixV", vp->view);
            Shader::SetGlobalMatrix("kz9_MatrixP", proj);
            Shader::SetGlobalMatrix("kz9_MatrixVP", proj * vp->view);
            // The eye of that view, for effects that fade with the distance to it.
            Shader::SetGlobalVector("kz9_CameraPosition", glm::inverse(vp->view)[3]);
            continue;
        }
        // The commands below need a device. The ones above come first so that shader state changes
        // the same way without one.
        if (!device) continue;
        if (auto* inv = std::get_if<InvertCulling>(&c)) { device->SetInvertCulling(inv->invert); continue; }
        if (auto* dr = std::get_if<DrawRendererCommand>(&c)) {
            // The command does not keep its renderer alive. One that has gone since recording is
            // skipped, and the locked pointer holds a live one through the draw.
            auto r = dr->renderer.lock();
            if (IsNil(r)) continue;
            // This local keeps the mesh alive while the call holds a plain pointer to it.
            auto mesh = r->drawnMesh();
            if (!mesh) continue;
            DrawCall call;
            call.mesh = mesh.get();
            call.subMesh = dr->subMesh;
            call.material = dr->material.get();
            call.pass = dr->pass;
            call.properties = r->propertyBlock();
            call.objectToWorld = r->transform().localToWorldMatrix();
            device->Draw(call);
            continue;
        }
        if (auto* d = std::get_if<Draw>(&c)) {
            DrawCall call;
            call.mesh = d->mesh.get();
            call.subMesh = d->subMesh;
            call.material = d->material.get();
            call.pass = d->pass;
            // Points into the recorded command, so the list must not be changed while the device
            // is drawing.
            call.properties = d->properties ? &*d->properties : nullptr;
            call.objectToWorld = d->matrix;
            call.instances = d->instances;
            call.arguments = d->arguments.get();
            call.argumentsOffset = d->argumentsOffset;
            device->Draw(call);
        } else if (auto* t = std::get_if<SetTarget>(&c)) {
            // Here a null target becomes the camera's target; if that is null too, the device
            // receives null.
            device->SetRenderTarget(t->target ? t->target.get() : cameraTarget.get());
        } else if (auto* ts = std::get_if<SetTargets>(&c)) {
            std::vector<const RenderTexture*> colors;
            colors.reserve(ts->colors.size());
            for (const auto& t : ts->colors) colors.push_back(t.get());
            device->SetRenderTargets(colors, ts->depth.get());
        } else if (auto* cl = std::get_if<ClearTarget>(&c)) {
            // The device takes colour before depth, the reverse of ClearRenderTarget's order. Both
            // are flags, so a swap would compile unnoticed.
            device->Clear(cl->color, cl->depth, cl->background);
        } else if (auto* b = std::get_if<Blit>(&c)) {
            // A blit without a target goes to the camera's target, by the same rule as
            // SetRenderTarget.
            const RenderTexture* target = b->target ? b->target.get() : cameraTarget.get();
            device->Blit(b->source.get(), target, b->material.get(), b->pass);
        }
    }
}

}  // namespace kz9::engine
