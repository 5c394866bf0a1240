#pragma once

// Registers the persistence framework's classes that are reached only by name (program start).
void registrarClassesPersistencia();

// Registers the persistence framework's tear-down in the framework's order: the registered
// contexts, then the registered controllers, are freed first of all (each context's unit of
// work and cached lists, each controller's data-access object and connection).
void registrarUnidadePersistencia();
