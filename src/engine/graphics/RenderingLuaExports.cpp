// The rendering services for scripts: shaders and their global properties and keywords, per-draw
// property sets, render textures and their temporary pool, GPU buffers, meshes, renderers, lights,
// cameras' command lists and visibility groups.
#include "engine/lua/LuaExport.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/Camera.h"  // its events and clear flags; the class is in LuaExports.cpp
#include "engine/graphics/CommandBuffer.h"
#include "engine/graphics/GraphicsBuffer.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Shader.h"
#include "engine/graphics/StaticBatching.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/VisibilityGroup.h"

namespace kz9::engine {

// Registers shaders and property sets. Where one script name is bound twice, the first binding
// takes a property name and the second its numeric id, so a script can look an id up once with
// PropertyToID and reuse it in frequent calls. A new setter needs both bindings under the same
// name to offer the same choice.
KZ9_LUA_EXPORTS(GraphicsShaders) {
    x.Class<Shader>("Engine.Shader")
        .Base<Object>()
        .StaticMethod("Find", &Shader::Find)
        .StaticMethod("PropertyToID", [](const std::string& name) { return PropertyToID(name); })
        .Property("renderQueue", &Shader::renderQueue)
        .StaticMethod("SetGlobalFloat", &Shader::SetGlobalFloat)
        .StaticMethod("SetGlobalVector", &Shader::SetGlobalVector)
        .StaticMethod("SetGlobalColor", &Shader::SetGlobalColor)
        .StaticMethod("SetGlobalMatrix", &Shader::SetGlobalMatrix)
        .StaticMethod("SetGlobalTexture", &Shader::SetGlobalTexture)
        .StaticMethod("SetGlobalBuffer", &Shader::SetGlobalBuffer)
        .StaticMethod("EnableKeyword", &Shader::EnableKeyword)
        .StaticMethod("DisableKeyword", &Shader::DisableKeyword)
        .StaticMethod("IsKeywordEnabled", &Shader::IsKeywordEnabled)
        // Each setter also takes the property's id from PropertyToID in place of its name.
        .StaticMethod("SetGlobalFloat", &Shader::SetGlobalFloatById)
        .StaticMethod("SetGlobalVector", &Shader::SetGlobalVectorById)
        .StaticMethod("SetGlobalColor", &Shader::SetGlobalColorById)
        .StaticMethod("SetGlobalMatrix", &Shader::SetGlobalMatrixById)
        .StaticMethod("SetGlobalTexture", &Shader::SetGlobalTextureById);
    using MPB = MaterialPropertyBlock;
    // A script can fill one set and give it to many renderers, since Renderer::SetPropertyBlock
    // stores a copy. Calling Clear between uses therefore leaves the renderers that already
    // received it unchanged.
    x.Class<MPB>("Engine.MaterialPropertyBlock")
        .Ctor<>()
        .Method("SetFloat", &MPB::SetFloat)
        .Method("SetFloat", &MPB::SetFloatById)
        .Method("SetVector", &MPB::SetVector)
        .Method("SetVector", &MPB::SetVectorById)
        .Method("SetColor", &MPB::SetColor)
        .Method("SetColor", &MPB::SetColorById)
        .Method("SetMatrix", &MPB::SetMatrix)
        .Method("SetMatrix", &MPB::SetMatrixById)
        .Method("SetTexture", &MPB::SetTexture)
        .Method("SetTexture", &MPB::SetTextureById)
        .Method("SetBuffer", &MPB::SetBuffer)
        .Method("SetBuffer", &MPB::SetBufferById)
        .Method("GetFloat", &MPB::GetFloat)
        .Method("GetFloat", &MPB::GetFloatById)
        .Method("GetVector", &MPB::GetVector)
        .Method("GetVector", &MPB::GetVectorById)
        .Method("GetColor", &MPB::GetColor)
        .Method("GetColor", &MPB::GetColorById)
        .Method("HasProperty", &MPB::HasProperty)
        .Property("isEmpty", &MaterialPropertyBlock::isEmpty)
        .Method("Clear", &MaterialPropertyBlock::Clear);
}

// Registers the resources that scripts create themselves. Factories return shared pointers, so a
// resource lives on while either a script or the engine still holds it.
KZ9_LUA_EXPORTS(GraphicsResources) {
    // Taking a C++ function's address loses its default arguments, so the forms with and without
    // depth are separate lambdas; leaving depth out gives 0, no depth buffer. Release does not
    // return a temporary texture to the pool: it stays counted as taken until ReleaseTemporary or
    // ClearPool removes it. ReleaseTemporary ignores an empty pointer and textures made through
    // the factories, because neither is in the taken list.
    x.Class<RenderTexture>("Engine.RenderTexture")
        .Base<Texture>()
        .Factory([](int w, int h) { return std::make_shared<RenderTexture>(w, h); })
        .Factory([](int w, int h, int depth) { return std::make_shared<RenderTexture>(w, h, depth); })
        .Property("depth", &RenderTexture::depthBits)
        .Method("Release", &RenderTexture::Release)
        .StaticMethod("GetTemporary", [](int w, int h) { return RenderTexture::GetTemporary(w, h); })
        .StaticMethod("GetTemporary", [](int w, int h, int depth) { return RenderTexture::GetTemporary(w, h, depth); })
        .StaticMethod("ReleaseTemporary", &RenderTexture::ReleaseTemporary);
    // No factory is registered here, so this binding lets scripts read a volume texture's depth
    // but not construct one.
    x.Class<Texture3D>("Engine.Texture3D")
        .Base<Texture>()
        .Property("depth", &Texture3D::depth);
    x.Enum<GraphicsBuffer::Target>("Engine.GraphicsBuffer.Target")
        .Value("Vertex", GraphicsBuffer::Target::Vertex)
        .Value("Index", GraphicsBuffer::Target::Index)
        .Value("Structured", GraphicsBuffer::Target::Structured)
        .Value("IndirectArguments", GraphicsBuffer::Target::IndirectArguments);
    // The factory takes the target, then the number of elements, then the bytes in each. A buffer
    // for ten matrices thus has count 10 and stride 64, while one for whole numbers has stride 4,
    // as SetCounts writes 32-bit values.
    x.Class<GraphicsBuffer>("Engine.GraphicsBuffer")
        .Base<Object>()
        .Factory([](GraphicsBuffer::Target target, int count, int stride) {
            return std::make_shared<GraphicsBuffer>(target, count, stride);
        })
        .Property("count", &GraphicsBuffer::count)
        .Property("stride", &GraphicsBuffer::stride)
        // Matrices (structured buffers of 64-byte elements) or whole numbers (indirect arguments,
        // indices), from element `start` on.
        .Method("SetMatrices", [](GraphicsBuffer& b, const std::vector<glm::mat4>& m, int start) { b.SetData(m, start); })
        .Method("SetCounts", [](GraphicsBuffer& b, const std::vector<int>& v, int start) {
            // Script integers are signed but the buffer holds unsigned ones, so a converted copy
            // is built first. Negative values become 0: {36, -1, 0} is written as {36, 0, 0}. A
            // bare cast would turn -1 into 4294967295, an enormous count or index.
            std::vector<std::uint32_t> u;
            u.reserve(v.size());
            for (int i : v) u.push_back(static_cast<std::uint32_t>(i < 0 ? 0 : i));
            b.SetData(u, start);
        })
        .Method("Release", &GraphicsBuffer::Release);
    // The vertex list getters return copies, so changing an element of a list that was read does
    // not change the mesh; the script has to assign the whole list back. The `uv` property writes
    // channel 0.
    x.Class<Mesh>("Engine.Mesh")
        .Base<Object>()
        .Factory([] { return std::make_shared<Mesh>(); })
        .Property("vertexCount", &Mesh::vertexCount)
        .Property("subMeshCount", &Mesh::subMeshCount, &Mesh::set_subMeshCount)
        .Property("bounds", &Mesh::bounds, &Mesh::set_bounds)
        .Property("vertices", [](const Mesh& m) { return m.vertices(); }, [](Mesh& m, std::vector<glm::vec3> v) { m.SetVertices(std::move(v)); })
        .Property("normals", [](const Mesh& m) { return m.normals(); }, [](Mesh& m, std::vector<glm::vec3> v) { m.SetNormals(std::move(v)); })
        .Property("uv", [](const Mesh& m) { return m.uv(); }, [](Mesh& m, std::vector<glm::vec2> v) { m.SetUVs(0, std::move(v)); })
        .Property("colors32", [](const Mesh& m) { return m.colors32(); }, [](Mesh& m, std::vector<Color32> v) { m.SetColors(std::move(v)); })
        .Method("SetTriangles", [](Mesh& m, const std::vector<int>& t, int subMesh) {
            // The indices are gathered in a separate list so that the mesh is touched only after
            // all of them have been checked.
            std::vector<std::uint32_t> u;
            u.reserve(t.size());
            for (int i : t) {
                // A negative index refuses the whole call, unlike SetCounts, which turns it into
                // 0. For {0, 1, -1} the script gets false and the sub-mesh keeps its earlier
                // triangles.
                if (i < 0) return false;
                u.push_back(static_cast<std::uint32_t>(i));
            }
            // The mesh's own result is passed on, so a script has one value to test for both kinds
            // of refusal.
            return m.SetTriangles(u, subMesh);
        })
        .Method("RecalculateBounds", &Mesh::RecalculateBounds)
        .Method("RecalculateNormals", &Mesh::RecalculateNormals)
        .Method("Clear", &Mesh::Clear);
}

// Registers the scene components. Fields() exposes the members listed in the class's KZ9_FIELDS
// table, so a member added to that table reaches scripts without a change here.
KZ9_LUA_EXPORTS(GraphicsScene) {
    // Property sets are copied in both directions. After GetPropertyBlock a script edits its own
    // copy and must call SetPropertyBlock for the renderer to see the change. Passing an empty set
    // still stores one, so HasPropertyBlock then returns true.
    x.Class<Renderer>("Engine.Renderer")
        .Base<Component>()
        .Fields()
        .Method("SetPropertyBlock", &Renderer::SetPropertyBlock)
        .Method("GetPropertyBlock", [](const Renderer& r, MaterialPropertyBlock& out) { r.GetPropertyBlock(out); })
        .Method("HasPropertyBlock", &Renderer::HasPropertyBlock);
    // Adds nothing of its own: materials, lightmap values and property sets come from the Renderer
    // base.
    x.Class<MeshRenderer>("Engine.MeshRenderer").Base<Renderer>();
    // MeshRenderer looks up `sharedMesh` each time it needs the mesh or its bounds, so a script
    // that assigns another mesh needs no further call.
    x.Class<MeshFilter>("Engine.MeshFilter").Base<Component>().Fields();
    x.Enum<Light::Type>("Engine.LightType")
        .Value("Directional", Light::Type::Directional)
        .Value("Point", Light::Type::Point);
    x.Class<Light>("Engine.Light")
        .Base<Component>()
        .Fields();
    x.Class<StaticBatching>("Engine.StaticBatchingUtility")
        .StaticMethod("Combine", [](const std::shared_ptr<GameObject>& root) {
            // The root is dereferenced for the call, so a missing object has to be caught first;
            // the script's call then does nothing.
            if (root) StaticBatching::Combine(*root);
        });
}

// Registers what scripts use to add drawing to a camera, and the groups that report visibility.
// Optional trailing arguments are offered as separate overloads, told apart by how many arguments
// a script passes.
KZ9_LUA_EXPORTS(GraphicsCommands) {
    using CB = CommandBuffer;
    // The listing order is not the running order: BeforeForwardAlpha comes ahead of
    // BeforeImageEffects within a frame.
    x.Enum<CameraEvent>("Engine.Rendering.CameraEvent")
        .Value("BeforeSkybox", CameraEvent::BeforeSkybox)
        .Value("BeforeImageEffects", CameraEvent::BeforeImageEffects)
        .Value("BeforeForwardAlpha", CameraEvent::BeforeForwardAlpha)
        .Value("AfterEverything", CameraEvent::AfterEverything);
    x.Enum<CameraClearFlags>("Engine.CameraClearFlags")
        .Value("Skybox", CameraClearFlags::Skybox)
        .Value("SolidColor", CameraClearFlags::SolidColor)
        .Value("Depth", CameraClearFlags::Depth)
        .Value("Nothing", CameraClearFlags::Nothing);
    // Most bindings here take shared pointers by value and move them on, which hands over the
    // reference already made for the call instead of counting another.
    x.Class<CB>("Engine.Rendering.CommandBuffer")
        .Ctor<>()
        .Field("name", &CB::name)
        .Property("commandCount", &CB::sizeInCommands)
        .Method("DrawMesh", [](CB& c, std::shared_ptr<Mesh> m, const glm::mat4& at, std::shared_ptr<Material> mat) {
            // Sub-mesh and pass are left out, so CommandBuffer's own defaults apply; changing
            // those defaults changes what this short form draws.
            c.DrawMesh(std::move(m), at, std::move(mat));
        })
        .Method("DrawMesh", [](CB& c, std::shared_ptr<Mesh> m, const glm::mat4& at, std::shared_ptr<Material> mat,
                               int subMesh, int pass) { c.DrawMesh(std::move(m), at, std::move(mat), subMesh, pass); })
        .Method("DrawMesh", [](CB& c, std::shared_ptr<Mesh> m, const glm::mat4& at, std::shared_ptr<Material> mat,
                               int subMesh, int pass, const MaterialPropertyBlock& p) {
            // CommandBuffer takes the optional property set as a pointer, whereas a script passes
            // an object, hence the address; the shorter forms omit it.
            c.DrawMesh(std::move(m), at, std::move(mat), subMesh, pass, &p);
        })
        .Method("DrawMeshInstanced", [](CB& c, std::shared_ptr<Mesh> m, int subMesh, std::shared_ptr<Material> mat,
                                        int pass, const std::vector<glm::mat4>& matrices, int count) {
            // The count is limited to the matrices actually supplied, since the callee sees only a
            // bare pointer and cannot know the list's length. Asking for 10 with 3 matrices draws
            // 3, and an empty list gives 0. The size is cast because std::min needs both arguments
            // to have one type.
            c.DrawMeshInstanced(std::move(m), subMesh, std::move(mat), pass, matrices.data(),
                                std::min(count, static_cast<int>(matrices.size())));
        })
        .Method("DrawMeshInstanced", [](CB& c, std::shared_ptr<Mesh> m, int subMesh, std::shared_ptr<Material> mat,
                                        int pass, const std::vector<glm::mat4>& matrices, int count,
                                        const MaterialPropertyBlock& p) {
            // The same limit has to be kept here, as this overload calls CommandBuffer directly
            // and does not pass through the one above.
            c.DrawMeshInstanced(std::move(m), subMesh, std::move(mat), pass, matrices.data(),
                                std::min(count, static_cast<int>(matrices.size())), &p);
        })
        .Method("DrawMeshInstancedIndirect", [](CB& c, std::shared_ptr<Mesh> m, int subMesh, std::shared_ptr<Material> mat,
                                                int pass, std::shared_ptr<GraphicsBuffer> args, int offset) {
            // No instance count is passed: indirect drawing reads it from the argument buffer,
            // which scripts can fill with SetCounts.
            c.DrawMeshInstancedIndirect(std::move(m), subMesh, std::move(mat), pass, std::move(args), offset);
        })
        .Method("DrawMeshInstancedIndirect", [](CB& c, std::shared_ptr<Mesh> m, int subMesh, std::shared_ptr<Material> mat,
                                                int pass, std::shared_ptr<GraphicsBuffer> args, int offset,
                                                const MaterialPropertyBlock& p) {
            c.DrawMeshInstancedIndirect(std::move(m), subMesh, std::move(mat), pass, std::move(args), offset, &p);
        })
        .Method("SetRenderTarget", [](CB& c, std::shared_ptr<RenderTexture> t) { c.SetRenderTarget(std::move(t)); })
        .Method("SetRenderTarget", [](CB& c, std::vector<std::shared_ptr<RenderTexture>> colors,
                                      std::shared_ptr<RenderTexture> depth) {
            // This form takes several colour targets and a separate depth target. The list is the
            // binding's own by-value parameter, so moving from it does not empty a list held by
            // the caller.
            c.SetRenderTarget(std::move(colors), std::move(depth));
        })
        .Method("DrawRenderer", [](CB& c, const std::shared_ptr<Renderer>& r, std::shared_ptr<Material> m) {
            // Sub-mesh and pass again fall back to CommandBuffer's defaults; the longer overload
            // sets both.
            c.DrawRenderer(r, std::move(m));
        })
        .Method("DrawRenderer", [](CB& c, const std::shared_ptr<Renderer>& r, std::shared_ptr<Material> m, int subMesh,
                                   int pass) { c.DrawRenderer(r, std::move(m), subMesh, pass); })
        .Method("SetViewProjectionMatrices", &CB::SetViewProjectionMatrices)
        .Method("SetInvertCulling", &CB::SetInvertCulling)
        .Method("ClearRenderTarget", &CB::ClearRenderTarget)
        .Method("Blit", [](CB& c, std::shared_ptr<Texture> s, std::shared_ptr<RenderTexture> t) { c.BlitTexture(s, t); })
        .Method("Blit", [](CB& c, std::shared_ptr<Texture> s, std::shared_ptr<RenderTexture> t, std::shared_ptr<Material> m) {
            // All three Blit forms keep the order source, destination, material, pass, and each
            // leaves the missing trailing arguments to BlitTexture's defaults.
            c.BlitTexture(s, t, m);
        })
        .Method("Blit", [](CB& c, std::shared_ptr<Texture> s, std::shared_ptr<RenderTexture> t, std::shared_ptr<Material> m,
                           int pass) { c.BlitTexture(s, t, m, pass); })
        .Method("SetGlobalFloat", &CB::SetGlobalFloat)
        .Method("SetGlobalVector", &CB::SetGlobalVector)
        .Method("SetGlobalMatrix", &CB::SetGlobalMatrix)
        .Method("SetGlobalTexture", &CB::SetGlobalTexture)
        .Method("EnableShaderKeyword", &CB::EnableShaderKeyword)
        .Method("DisableShaderKeyword", &CB::DisableShaderKeyword)
        .Method("Clear", &CB::Clear);
    // The event carries both the new and the former state, so a handler can tell a sphere that
    // appeared (isVisible true, wasVisible false) from one that vanished.
    x.Class<VisibilityChange>("Engine.CullingGroupEvent")
        .Field("index", &VisibilityChange::index)
        .Field("isVisible", &VisibilityChange::isVisible)
        .Field("wasVisible", &VisibilityChange::wasVisible);
    x.Class<VisibilityGroup>("Engine.CullingGroup")
        .Factory([] { return std::make_shared<VisibilityGroup>(); })
        .Property("targetCamera", &VisibilityGroup::targetCamera, &VisibilityGroup::set_targetCamera)
        .Method("SetBoundingSpheres", [](VisibilityGroup& g, const std::vector<glm::vec4>& spheres) {
            // Scripts pass each sphere as a four-component vector, with the centre in x, y, z and
            // the radius in w: (1, 2, 3, 5) is a sphere of radius 5 around (1, 2, 3). The order is
            // kept, so a sphere's position in the script's list stays its position in the group's
            // list.
            std::vector<BoundingSphere> s;
            s.reserve(spheres.size());
            for (const auto& v : spheres) s.push_back({{v.x, v.y, v.z}, v.w});
            g.SetBoundingSpheres(std::move(s));
        })
        .Method("SetBoundingSphereCount", &VisibilityGroup::SetBoundingSphereCount)
        .Method("IsVisible", &VisibilityGroup::IsVisible)
        .Field("onStateChanged", &VisibilityGroup::onStateChanged)
        .Method("Dispose", &VisibilityGroup::Dispose);
}

}  // namespace kz9::engine
