# The cipher tests' key sets and literal engine, compiled once for every program that uses
# them: the cipher's, the editor's and the benchmarks' (which are built without the tests).
add_library(corvane_cipher_fixture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/key_fixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_cipher.cpp)
target_link_libraries(corvane_cipher_fixture PUBLIC corvane_cipher)
set_target_properties(corvane_cipher_fixture PROPERTIES AUTOMOC OFF)
# The literal engine is slow on purpose (a wheel turns one place at a time); compiled with
# optimisation in the test build too it no longer bounds the suite's run, and the sanitizers
# still check it.
target_compile_options(corvane_cipher_fixture PRIVATE $<$<CONFIG:Debug>:-O2>)
