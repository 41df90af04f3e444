/*
 * Multiplies the point in argument 2 by the matrix in argument 1, writes it into the caller's
 * vector in argument 3 and returns that vector.
 */
#include "scripting/util/MatrixUtil.h"

#include "scripting/util/RawArgs.h"

namespace kz9 {

int MatrixUtil::MultiplyPointNoGc(lua_State* L) {
    return RawCall(L, [L] {
        const glm::mat4& m = RawValue<glm::mat4>(L, 1);
        const glm::vec4 p = m * glm::vec4(RawValue<glm::vec3>(L, 2), 1.f);
        RawValue<glm::vec3>(L, 3) = glm::vec3(p) / p.w;  // a full projective transform
        lua_pushvalue(L, 3);
        return 1;
    });
}

}  // namespace kz9
