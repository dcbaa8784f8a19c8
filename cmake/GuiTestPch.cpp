// The one source of korvalin_guitest_pch: it makes the precompiled headers that the window
// test programs reuse (cmake/Korvalin.cmake, korvalin_gui_test).
