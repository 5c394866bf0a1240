#pragma once

#include <map>
#include <optional>
#include <set>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class TFbConexao;

// What an order's registration window showed when Salvar stored it: every field as the
// window held it, the item grid's rows and the line of the contact.
struct TPedidoVisto {
    QString descricao;
    QVariant cliente;  // the customer's key, null for none
    int situacao = 0;
    double valor = 0;
    int pagamento = -1;  // the page of the payment's choice: 0 card, 1 slip
    QString bandeira;
    int parcelas = 0;
    QDate vencimento;
    QString contatoNome;
    QString contatoTelefone;
    QList<std::pair<QString, int>> itens;  // product and quantity of each row
};

// What the example's database must hold after the windows stored what they showed: each
// table's rows as text, kept up to date at every Salvar and delete that a window finished.
// A payment page with every field empty shows nothing to store: such an order may hold no
// payment or an empty one of the page's class, never one of the other class.
class TModeloBancoExemplo {
public:
    // The database as Exemplo::preencher leaves it.
    explicit TModeloBancoExemplo(int pedidos);

    void salvarPedido(int id, const TPedidoVisto& visto);
    void excluirPedido(int id);
    void salvarCliente(int id, const QString& nome);
    void excluirCliente(int id);
    bool temPedido(int id) const { return fPedidos.count(id) > 0; }
    bool temCliente(int id) const { return fClientes.count(id) > 0; }

    // Rows missing from the database and rows it holds beyond the model, read through `conexao`.
    QStringList diferencas(TFbConexao* conexao) const;

private:
    std::map<int, QString> fPedidos;
    std::map<int, QString> fClientes;
    std::map<int, QStringList> fItens;
    std::map<int, QString> fContatos;
    std::map<int, QString> fCartoes;
    std::map<int, QString> fBoletos;
    // orders whose payment page was empty at Salvar: 0 card, 1 slip
    std::map<int, int> fPagamentoVazio;
};
