# Debian ships QScintilla for Qt 6 without a CMake package: find the
# library and the Qsci/ headers below the Qt 6 include folder ourselves.
find_package(Qt6 REQUIRED COMPONENTS Core)
get_target_property(_ml_qtcore_inc Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
set(_ml_qt_roots)
foreach(_d IN LISTS _ml_qtcore_inc)
  get_filename_component(_p "${_d}" DIRECTORY)
  list(APPEND _ml_qt_roots "${_d}" "${_p}")
endforeach()

find_path(QScintilla_INCLUDE_DIR NAMES Qsci/qsciscintilla.h
  HINTS ${_ml_qt_roots}
  PATHS /usr/include/x86_64-linux-gnu/qt6 /usr/include/qt6)
find_library(QScintilla_LIBRARY NAMES qscintilla2_qt6)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QScintilla REQUIRED_VARS QScintilla_LIBRARY QScintilla_INCLUDE_DIR)

if(QScintilla_FOUND AND NOT TARGET QScintilla::QScintilla)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QScintilla_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QScintilla_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS "QSCINTILLA_DLL")
  find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
  set_property(TARGET QScintilla::QScintilla APPEND PROPERTY
    INTERFACE_LINK_LIBRARIES Qt6::Widgets Qt6::PrintSupport)
endif()
mark_as_advanced(QScintilla_INCLUDE_DIR QScintilla_LIBRARY)
