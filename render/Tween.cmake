# The time interpolator: no device dependence, so the script records and the
# audio fades can link it without the rest of the renderer.
add_library(orvo_tween STATIC ${CMAKE_CURRENT_LIST_DIR}/Tween.cpp)
target_include_directories(orvo_tween PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvo_tween PUBLIC orvo_core orvo_platform)
target_compile_options(orvo_tween PRIVATE -fno-fast-math)
