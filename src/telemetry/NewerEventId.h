#pragma once
// Newcomer funnel events sent by the host (scripts see NewerEventId.<Name>).
namespace kz9 {

struct NewerEventId {
    static constexpr int StartGame = 2000002;
    static constexpr int StartHotUpdate = 2000004;
    static constexpr int InitFirstLua = 2000006;
};

}  // namespace kz9
