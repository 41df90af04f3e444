// The loading screen's language file (FirstLang.txt).
#include "FuzzTarget.h"
#include "startup/FirstLang.h"

KZ9_FUZZ_TARGET(language_file) {
    kz9::FirstLang::ResetStatics();
    kz9::FirstLang::Apply(kz9::fuzz::Text(data, size));
}
