#pragma once

#include <memory>
#include <mutex>

#include <QList>
#include <QStringList>

#include "UDialogos.h"

// The dialog service of the tests: keeps every dialog asked for and answers
// from a queue of scripted answers, then with `padrao` (Ok for a message box).
// Installed for the lifetime of the object.
class TDialogosTeste : public Dialogos::IServicoDialogos {
public:
    Dialogos::TResposta exibir(const Dialogos::TPedido& pedido) override
    {
        std::lock_guard lock(fTrava);
        fPedidos.append(pedido);
        if (!fRespostas.isEmpty()) {
            return fRespostas.takeFirst();
        }
        return pedido.confirmacao ? padrao : Dialogos::TResposta::Ok;
    }

    void responder(Dialogos::TResposta resposta)
    {
        std::lock_guard lock(fTrava);
        fRespostas.append(resposta);
    }

    QList<Dialogos::TPedido> pedidos() const
    {
        std::lock_guard lock(fTrava);
        return fPedidos;
    }

    QStringList textos() const
    {
        QStringList lista;
        for (const auto& p : pedidos()) {
            lista.append(p.texto);
        }
        return lista;
    }

    void limpar()
    {
        std::lock_guard lock(fTrava);
        fPedidos.clear();
        fRespostas.clear();
    }

    // The answer to a confirmation when no scripted answer is left.
    Dialogos::TResposta padrao = Dialogos::TResposta::Sim;

private:
    mutable std::mutex fTrava;
    QList<Dialogos::TPedido> fPedidos;
    QList<Dialogos::TResposta> fRespostas;
};

// Installs a TDialogosTeste for one scope and removes it at the end.
class TDialogosInstalados {
public:
    TDialogosInstalados() : servico(std::make_shared<TDialogosTeste>()) { Dialogos::instalar(servico); }
    ~TDialogosInstalados() { Dialogos::instalar(nullptr); }
    TDialogosInstalados(const TDialogosInstalados&) = delete;
    TDialogosInstalados& operator=(const TDialogosInstalados&) = delete;

    TDialogosTeste* operator->() const { return servico.get(); }
    std::shared_ptr<TDialogosTeste> servico;
};
