# veltaro_windows_resource(target description): gives a Windows program its
# version information and the application icon. Does nothing elsewhere.
function(veltaro_windows_resource target description)
  if(NOT WIN32)
    return()
  endif()
  set(VELTARO_RC_NAME ${target})
  set(VELTARO_RC_DESCRIPTION "${description}")
  set(VELTARO_RC_ICON "${PROJECT_SOURCE_DIR}/packaging/icons/veltaro.ico")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/WindowsResource.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
