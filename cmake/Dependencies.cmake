# Every library comes from a Debian 12 package listed in scripts/packages.txt.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(boost_json 1.81 REQUIRED CONFIG)
find_package(Boost 1.81 REQUIRED)
find_package(glm REQUIRED)
find_package(CLI11 REQUIRED)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4-c++)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
# The 16-bit library matches patterns written for UTF-16 text (the input field's emoji refusal).
pkg_check_modules(PCRE2_16 REQUIRED IMPORTED_TARGET libpcre2-16)
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET libisal)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(GLFW IMPORTED_TARGET glfw3)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# Video clips: FFmpeg's demuxers and decoders, and its scaler for RGBA frames.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
# The Java side: OpenJDK 17 (default-jdk-headless). JNI_CreateJavaVM comes from libjvm.
set(JAVA_HOME /usr/lib/jvm/default-java CACHE PATH "The JDK the Java bridge embeds")
find_package(JNI REQUIRED COMPONENTS JVM)
find_package(Java 17 REQUIRED COMPONENTS Development)

add_library(kz9_deps INTERFACE)
add_library(kz9::deps ALIAS kz9_deps)
target_include_directories(kz9_deps INTERFACE /usr/include/stb)
target_compile_definitions(kz9_deps INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL
  BOOST_ASIO_NO_DEPRECATED)
target_link_libraries(kz9_deps INTERFACE
  Threads::Threads ZLIB::ZLIB PNG::PNG JPEG::JPEG OpenSSL::Crypto OpenSSL::SSL CURL::libcurl SQLite::SQLite3
  Boost::json Boost::headers glm::glm
  PkgConfig::LUA PkgConfig::LIBZIP PkgConfig::PCRE2 PkgConfig::ISAL PkgConfig::FREETYPE
  PkgConfig::HTTPLIB PkgConfig::BULLET PkgConfig::OPENAL PkgConfig::SNDFILE ICU::uc ICU::i18n JNI::JNI JNI::JVM
  PkgConfig::EGL PkgConfig::GLES)
target_link_libraries(kz9_deps INTERFACE PkgConfig::FFMPEG)
if(GLFW_FOUND)
  target_link_libraries(kz9_deps INTERFACE PkgConfig::GLFW)
  target_compile_definitions(kz9_deps INTERFACE KZ9_HAVE_GLFW=1)
endif()
