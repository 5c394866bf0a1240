#pragma once

// The generic windows' process-wide state, in the framework's order (UUnidades.h): last of
// the start-up, the program's own icons become the shared image lists and the three fallback
// windows (list, registration, report) are registered under their qualified names, so that a
// program opens generic windows without registering any itself; at shutdown the windows are
// unregistered and the bitmaps handed out are freed.
void registrarUnidadeDesktop();

// The two steps themselves; each may run again (registering a window again replaces it).
void inicializarUnidadeDesktop();
void finalizarUnidadeDesktop();
