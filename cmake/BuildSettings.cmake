# The build's constants (hosts, keys, app ids, tokens) live in config/settings/*.conf, never in code.
# They are compiled in as the defaults that a --settings file can override key by key.
# The desktop build then applies config/settings/desktop/*.conf over them (later keys win); the
# device build keeps the device values.
option(KZ9_DEVICE_SETTINGS "Compile in the device build's settings, without the desktop overrides" OFF)
file(GLOB KZ9_SETTINGS_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/settings/*.conf)
list(SORT KZ9_SETTINGS_FILES)
if(NOT KZ9_DEVICE_SETTINGS)
  file(GLOB kz9_desktop_settings CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/settings/desktop/*.conf)
  list(SORT kz9_desktop_settings)
  list(APPEND KZ9_SETTINGS_FILES ${kz9_desktop_settings})
endif()
set(kz9_settings_text "")
foreach(f IN LISTS KZ9_SETTINGS_FILES)
  file(READ ${f} t)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
  string(APPEND kz9_settings_text "#file ${rel}\n${t}\n")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KZ9_SETTINGS_FILES})
set(KZ9_SETTINGS_SOURCE ${CMAKE_BINARY_DIR}/generated/BuildSettingsDefaults.cpp)
file(CONFIGURE OUTPUT ${KZ9_SETTINGS_SOURCE} CONTENT
"// Generated from config/settings/*.conf (and desktop/*.conf on the desktop build).\nnamespace kz9::engine {\nextern const char* const kBuildSettingsDefaults = R\"kz9settings(@kz9_settings_text@)kz9settings\";\n}\n" @ONLY)
