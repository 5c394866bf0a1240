#pragma once

// Registers the object model's classes that are reached only by name (program start).
void registrarClassesObjectModel();

// Registers the object model's tear-down in the framework's order: the class analyser's
// cache, then the registry of controls and auxiliary values.
void registrarUnidadeObjectModel();
