// The replacement list (firstkey.txt).
#include "FuzzTarget.h"
#include "startup/FirstResource.h"
#include "startup/ReplaceList.h"

KZ9_FUZZ_TARGET(replace_list) {
    // Apply works on static state, so an earlier input's entries must go first.
    kz9::FirstResource::ResetStatics();
    kz9::ReplaceList::Apply(kz9::fuzz::Text(data, size));
}
