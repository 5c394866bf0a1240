/*
 * Keeps in memory the rows the example database should hold, each as one line of text, and
 * compares them with what the tables really contain. The constructor starts from the same rows
 * that preencher inserts; a test then repeats on the model each save or deletion it makes in the
 * program, and diferencas reads the tables and lists what is missing or left over. Expected and
 * read rows pass through the same formatting functions, so a change of format has to reach both
 * sides.
 */
#include "ModeloBancoExemplo.h"

#include <algorithm>
#include <functional>

#include "UFbConsulta.h"

namespace {

// The position gives the key: the first name is customer 1. The order has to be the one in which
// preencher inserts them.
const QStringList NOMES_CLIENTES = {QStringLiteral("Ana Souza"), QStringLiteral("Bruno Lima"),
                                    QStringLiteral("Carla Dias"), QStringLiteral("Diego Rocha"),
                                    QStringLiteral("Elisa Prado")};

// Null and empty text become the same, so a column saved as null matches a field left blank.
QString texto(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}
// Null counts as zero: an item without a quantity matches one with quantity 0.
QString inteiro(const QVariant& v)
{
    return QString::number(v.isNull() ? 0 : v.toLongLong());
}
// Two fixed decimals, as in numeric(15, 2), so that doubles are compared as text: 10.5 gives
// "10.50".
QString dinheiro(double valor)
{
    return QString::number(valor, 'f', 2);
}
// The id goes first in the rows built here, and diferencas relies on that when it cuts a row at
// the first bar.
QString linha(const QStringList& campos)
{
    return campos.join(QLatin1Char('|'));
}

// A null customer is written as "-" and not as 0, so an order without a customer differs from one
// that points to key 0.
QString pedido(int id, const QString& descricao, const QVariant& cliente, int situacao, double valor)
{
    return linha({QString::number(id), descricao, cliente.isNull() ? QStringLiteral("-") : inteiro(cliente),
                  QString::number(situacao), dinheiro(valor)});
}

// Every row of the query, each as its columns joined.
QStringList linhas(TFbConexao* conexao, const QString& sql, const std::function<QString(const TFbConsulta&)>& formato)
{
    TFbConsulta q(conexao);
    q.setSql(sql);
    q.abrir();
    QStringList r;
    // The end is tested before the first read, so a query with no rows gives an empty list.
    for (; !q.isEof(); q.proximo()) {
        r << formato(q);
    }
    return r;
}

// Compares as multisets, so row order is irrelevant but repetition counts: with A expected once
// and read twice, the second A is reported as "sobra".
void comparar(const QString& tabela, QStringList esperadas, QStringList lidas, QStringList& diferencas)
{
    esperadas.sort();
    lidas.sort();
    std::multiset<QString> sobra(lidas.begin(), lidas.end());
    for (const QString& e : esperadas) {
        const auto it = sobra.find(e);
        if (it == sobra.end()) {
            diferencas << tabela + QStringLiteral(" falta: ") + e;
        } else {
            sobra.erase(it);
        }
    }
    for (const QString& s : sobra) {
        diferencas << tabela + QStringLiteral(" sobra: ") + s;
    }
}

// The keys can be dropped because each row's text already begins with its id.
template <class M>
QStringList valores(const M& mapa)
{
    QStringList r;
    for (const auto& [id, v] : mapa) {
        r << v;
    }
    return r;
}

}  // namespace

TModeloBancoExemplo::TModeloBancoExemplo(int pedidos)
{
    for (int i = 0; i < NOMES_CLIENTES.size(); ++i) {
        fClientes[i + 1] = linha({QString::number(i + 1), NOMES_CLIENTES.at(i)});
    }
    for (int id = 1; id <= pedidos; ++id) {
        // Order 1234 would be "Pêra 1234" by the remainder, but takes its special text, which has
        // no placeholder to fill. Its row ends with customer 5, situation 1 and value 1851.00.
        QString descricao = id % 3 == 0 ? QStringLiteral("Maçã verde %1") : id % 3 == 1 ? QStringLiteral("Pêra %1")
                                                                                         : QStringLiteral("Uva %1");
        descricao = id == 1234 ? QStringLiteral("Pedido especial 1234") : descricao.arg(id);
        fPedidos[id] = pedido(id, descricao, 1 + id % 5, id % 3, id * 1.5);
    }
}

// Replaces all that was expected of the order, so items removed on screen leave the model too. It
// also serves for a new order, whose key the caller has to supply.
void TModeloBancoExemplo::salvarPedido(int id, const TPedidoVisto& visto)
{
    fPedidos[id] = pedido(id, visto.descricao, visto.cliente, visto.situacao, visto.valor);
    QStringList itens;
    for (const auto& [produto, quantidade] : visto.itens) {
        itens << linha({QString::number(id), produto, QString::number(quantidade)});
    }
    fItens[id] = itens;
    fContatos.erase(id);
    // A contact with neither name nor telephone is expected to have no row.
    if (!visto.contatoNome.isEmpty() || !visto.contatoTelefone.isEmpty()) {
        fContatos[id] = linha({QString::number(id), visto.contatoNome, visto.contatoTelefone});
    }
    // The three are cleared first, so an order changed from card to slip no longer expects its
    // card row.
    fCartoes.erase(id);
    fBoletos.erase(id);
    fPagamentoVazio.erase(id);
    // Page 0 is the card and page 1 the slip. A page with nothing filled in is only noted: a slip
    // without a date sets fPagamentoVazio to 1 and expects no row. A negative page means no
    // payment.
    if (visto.pagamento == 0 && (!visto.bandeira.isEmpty() || visto.parcelas != 0)) {
        fCartoes[id] = linha({QString::number(id), visto.bandeira, QString::number(visto.parcelas)});
    } else if (visto.pagamento == 1 && visto.vencimento.isValid()) {
        fBoletos[id] = linha({QString::number(id), visto.vencimento.toString(Qt::ISODate)});
    } else if (visto.pagamento >= 0) {
        fPagamentoVazio[id] = visto.pagamento;
    }
}

void TModeloBancoExemplo::excluirPedido(int id)
{
    // These four maps hold one text per order and can share the loop; the other two hold other
    // types. Erasing an absent id does nothing.
    for (auto* mapa : {&fPedidos, &fContatos, &fCartoes, &fBoletos}) {
        mapa->erase(id);
    }
    fItens.erase(id);
    fPagamentoVazio.erase(id);
}

void TModeloBancoExemplo::salvarCliente(int id, const QString& nome)
{
    fClientes[id] = linha({QString::number(id), nome});
}

// Orders of this customer are left as they are; the foreign key in the schema refuses to delete a
// customer still in use.
void TModeloBancoExemplo::excluirCliente(int id)
{
    fClientes.erase(id);
}

// An empty result means that the tables match the model.
QStringList TModeloBancoExemplo::diferencas(TFbConexao* conexao) const
{
    QStringList r;
    comparar(QStringLiteral("CLIENTE_EXEMPLO"), valores(fClientes),
             linhas(conexao, QStringLiteral("select ID, NOME from CLIENTE_EXEMPLO"),
                    [](const TFbConsulta& q) { return linha({inteiro(q.getValor(0)), texto(q.getValor(1))}); }),
             r);
    comparar(QStringLiteral("PEDIDO_EXEMPLO"), valores(fPedidos),
             linhas(conexao, QStringLiteral("select ID, DESCRICAO, ID_CLIENTE, SITUACAO, VALOR from PEDIDO_EXEMPLO"),
                    [](const TFbConsulta& q) {
                        return pedido(q.getValor(0).toInt(), texto(q.getValor(1)), q.getValor(2),
                                      q.getValor(3).toInt(), q.getValor(4).toDouble());
                    }),
             r);
    // Items have no key of their own in the model, so two equal items of an order are two equal
    // rows, told apart only by their count.
    QStringList itens;
    for (const auto& [id, linhasItem] : fItens) {
        itens << linhasItem;
    }
    comparar(QStringLiteral("ITEM_PEDIDO_EXEMPLO"), itens,
             linhas(conexao, QStringLiteral("select ID_PEDIDO, PRODUTO, QUANTIDADE from ITEM_PEDIDO_EXEMPLO"),
                    [](const TFbConsulta& q) {
                        return linha({inteiro(q.getValor(0)), texto(q.getValor(1)), inteiro(q.getValor(2))});
                    }),
             r);
    comparar(QStringLiteral("CONTATO_PEDIDO_EXEMPLO"), valores(fContatos),
             linhas(conexao, QStringLiteral("select ID_PEDIDO, NOME, TELEFONE from CONTATO_PEDIDO_EXEMPLO"),
                    [](const TFbConsulta& q) {
                        return linha({inteiro(q.getValor(0)), texto(q.getValor(1)), texto(q.getValor(2))});
                    }),
             r);
    // an empty payment page: an empty payment of its class, or none, is what it showed
    const auto semVazios = [this](QStringList lidas, int classe, const QString& vazio) {
        // Drops a read row only if the order is noted with this same class and the row is blank.
        // For order 5 with an empty card, "5||0" is dropped, but a blank slip row "5|" would still
        // be reported.
        lidas.removeIf([&](const QString& l) {
            const int id = l.section(QLatin1Char('|'), 0, 0).toInt();
            const auto it = fPagamentoVazio.find(id);
            return it != fPagamentoVazio.end() && it->second == classe &&
                   l == QString::number(id) + QLatin1Char('|') + vazio;
        });
        return lidas;
    };
    comparar(QStringLiteral("PAGAMENTO_CARTAO_EXEMPLO"), valores(fCartoes),
             semVazios(linhas(conexao, QStringLiteral("select ID, BANDEIRA, PARCELAS from PAGAMENTO_CARTAO_EXEMPLO"),
                              [](const TFbConsulta& q) {
                                  return linha({inteiro(q.getValor(0)), texto(q.getValor(1)), inteiro(q.getValor(2))});
                              }),
                       0, QStringLiteral("|0")),
             r);
    // A null VENCIMENTO gives an invalid date, whose text is empty, hence the empty string as the
    // blank form here.
    comparar(QStringLiteral("PAGAMENTO_BOLETO_EXEMPLO"), valores(fBoletos),
             semVazios(linhas(conexao, QStringLiteral("select ID, VENCIMENTO from PAGAMENTO_BOLETO_EXEMPLO"),
                              [](const TFbConsulta& q) {
                                  return linha({inteiro(q.getValor(0)), q.getValor(1).toDate().toString(Qt::ISODate)});
                              }),
                       1, QString()),
             r);
    return r;
}
