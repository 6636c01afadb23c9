# SONIMET_WARNINGS: the project's warning flags, read from cmake/warnings.txt so that the shell
# scripts building with other compilers use the very same list.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/warnings.txt SONIMET_WARNINGS REGEX "^-")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/warnings.txt)
