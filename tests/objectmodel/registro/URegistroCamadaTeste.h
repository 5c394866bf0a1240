#pragma once

// The registration function of this layer: every class of it that a program
// reaches only by name.
void registrarClassesCamadaTeste();
