#pragma once

// Registers the connector's classes that are reached only by name: the entities the
// persistence framework finds by their qualified names (program start).
void registrarClassesConnector();
