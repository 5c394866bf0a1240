#pragma once

// Registers the persistence framework's classes that are reached only by name (program start).
void registrarClassesPersistencia();
