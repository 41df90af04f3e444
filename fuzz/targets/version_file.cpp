// The server's version file.
#include "FuzzTarget.h"
#include "startup/FirstUtil.h"
#include "startup/VersionFile.h"

KZ9_FUZZ_TARGET(version_file) {
    // Reset first, so the outcome does not depend on the input before.
    kz9::FirstUtil::ResetStatics();
    kz9::VersionFile::ParseServer(kz9::fuzz::Text(data, size));
}
