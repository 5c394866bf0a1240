#pragma once

// Program start, once, on the main thread before any task reaches a database: the database
// client takes file names as UTF-8 whatever the machine's locale says. A failure is logged
// (databases in folders whose names leave ASCII are then out of reach); false then.
bool prepararClienteBanco(const char* localidade = "C.UTF-8");

// Registers the persistence framework's classes that are reached only by name (program start).
void registrarClassesPersistencia();

// Registers the persistence framework's tear-down in the framework's order: the registered
// contexts, then the registered controllers, are freed first of all (each context's unit of
// work and cached lists, each controller's data-access object and connection); then the
// statement builders with their connections, and last the configurations and the connections
// still registered.
void registrarUnidadePersistencia();
