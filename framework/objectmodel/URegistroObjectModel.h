#pragma once

// Registers the object model's classes that are reached only by name (program start).
void registrarClassesObjectModel();
