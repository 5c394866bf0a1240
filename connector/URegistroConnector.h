#pragma once

// Registers the connector's classes that are reached only by name: the entities the
// persistence framework finds by their qualified names (program start).
void registrarClassesConnector();

// Registers the connector's tear-down in the framework's order: the company map goes with
// the persistence framework's state, before the controllers it was read through.
void registrarUnidadeConnector();
