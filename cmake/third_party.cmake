# Dear ImGui (and, for Windows, GLFW) are compiled from the Debian source packages that
# tools/setup.sh unpacks into third_party/.
set(IMGUI_DIR "${ORBE_THIRD_PARTY}/imgui")
if(NOT EXISTS "${IMGUI_DIR}/imgui.h")
  message(FATAL_ERROR "Dear ImGui sources not found in ${IMGUI_DIR}: run tools/setup.sh first "
                      "(it fetches the Debian source package 'imgui' 1.92.2b+ds-1).")
endif()

if(WIN32)
  set(GLFW_DIR "${ORBE_THIRD_PARTY}/glfw")
  if(NOT EXISTS "${GLFW_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "GLFW sources not found in ${GLFW_DIR}: run tools/setup.sh first "
                        "(it fetches the Debian source package 'glfw3' 3.4).")
  endif()
  set(GLFW_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
  set(GLFW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
  set(GLFW_BUILD_DOCS OFF CACHE BOOL "" FORCE)
  set(GLFW_INSTALL OFF CACHE BOOL "" FORCE)
  set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
  add_subdirectory("${GLFW_DIR}" "${CMAKE_BINARY_DIR}/third_party/glfw" EXCLUDE_FROM_ALL)
  set(ORBE_GLFW_TARGET glfw)
else()
  find_package(glfw3 3.3 REQUIRED)
  find_package(OpenGL REQUIRED)
  find_package(X11 REQUIRED)
  set(ORBE_GLFW_TARGET glfw)
endif()

# The same definitions for every file that includes imgui.h, ours included.
add_library(orbe_imgui STATIC
  ${IMGUI_DIR}/imgui.cpp
  ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp
  ${IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp)
target_include_directories(orbe_imgui SYSTEM PUBLIC ${IMGUI_DIR} ${IMGUI_DIR}/misc/cpp)
target_compile_definitions(orbe_imgui PUBLIC
  IMGUI_USE_WCHAR32
  IMGUI_DISABLE_OBSOLETE_FUNCTIONS
  IMGUI_DEFINE_MATH_OPERATORS
  IMGUI_ENABLE_TEST_ENGINE)

# The GLFW + OpenGL 3 backends, only for the real window.
add_library(orbe_imgui_backends STATIC
  ${IMGUI_DIR}/backends/imgui_impl_glfw.cpp
  ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(orbe_imgui_backends SYSTEM PUBLIC ${IMGUI_DIR}/backends)
target_link_libraries(orbe_imgui_backends PUBLIC orbe_imgui ${ORBE_GLFW_TARGET})
if(WIN32)
  target_link_libraries(orbe_imgui_backends PUBLIC opengl32 gdi32 imm32 dwmapi)
else()
  target_link_libraries(orbe_imgui_backends PUBLIC OpenGL::GL ${CMAKE_DL_LIBS})
endif()

# GoogleTest: Debian's libgtest-dev on Linux; for Windows the sources in /usr/src/googletest.
if(ORBE_BUILD_TESTS)
  if(WIN32)
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/third_party/googletest" EXCLUDE_FROM_ALL)
    # GoogleTest 1.11 and later define the GTest:: names themselves.
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()
