// The one source of korvalin_pch: it makes the precompiled Qt headers that every library
// of the program reuses (cmake/Korvalin.cmake).
