// The define files (gameDefine.txt, ConstDefine.txt).
#include "FuzzTarget.h"
#include "startup/FirstUtil.h"
#include "startup/GameDefine.h"

KZ9_FUZZ_TARGET(define_file) {
    kz9::FirstUtil::ResetStatics();
    kz9::GameDefine::Apply(kz9::fuzz::Text(data, size));
}
