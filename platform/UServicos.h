#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Services of this machine, the way the program installs its database server: a
// systemd user unit where the user's systemd runs, else a process the layer starts
// detached and keeps track of through a pid file. Definitions, units and pid files
// live in the user's folders (XDG_CONFIG_HOME/systemd/user, XDG_STATE_HOME/kestro/servicos).
namespace Servicos {

struct TDefinicao {
    QString nome;                             // letters, digits, "-", "_" and "."
    QString programa;                         // full path of the executable
    QStringList argumentos;
    QString pastaTrabalho;
    QList<QPair<QString, QString>> ambiente;  // variables set for the program
};

enum class TModo { Automatico, Systemd, ProcessoSupervisionado };

// Automatico: systemd when `systemctl --user` answers, else the supervised process.
void definirModo(TModo modo);
TModo modoEfetivo();

bool isNomeValido(const QString& nome);

// Installs (replacing an earlier definition) and starts the service; answers what the
// service tools said. Raises EErro for an invalid definition.
QString instalar(const TDefinicao& definicao);
QString iniciar(const QString& nome);
QString parar(const QString& nome);
// Stops and removes the service.
QString desinstalar(const QString& nome);

bool isInstalado(const QString& nome);
bool isAtivo(const QString& nome);

}  // namespace Servicos
