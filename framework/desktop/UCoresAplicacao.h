#pragma once

#include <QString>

// The look chosen per installation, as far as it holds no widget: the colour scheme
// number and the instance prefix. Both can be set per application title and per
// instance ("-id"), because one installation may run several programs of the
// framework and several instances of one program.
namespace CoresAplicacao {

// The settings file of the look, beside the program.
inline constexpr const char* ARQUIVO_LAYOUT = "Layout.ini";
inline constexpr const char* CHAVE_COR = "IDCorAplicacao";
inline constexpr const char* CHAVE_TAMANHO_JANELAS = "Tamanho_Janelas";

// The scheme number (0 to 8; 0 is the plain white one). Section = the application's
// title. First the program's own INI: "IDCorAplicacao", then the connection
// configuration's name + ".IDCorAplicacao" over it; when that is negative (not set),
// "Layout.ini": "IDCorAplicacao", then the instance prefix + "IDCorAplicacao" over it.
// Still not set: the default of the title, which is 0 for every title this
// installation knows.
int IDCorAplicacao();

// The value after the "-id" switch, trimmed, followed by "."; empty without the switch
// (or when it is the last argument). The settings access of the framework uses the same.
QString getPrefixoIdentificador();

// The switch that enlarges grid fonts on wide screens ("Tamanho_Janelas" of
// "Layout.ini", the instance-prefixed key over the plain one; 0 when absent).
int getTamanhoJanelas();

}  // namespace CoresAplicacao
