/*
 * Lists, describes and closes other programs' windows by talking to the X server directly.
 * Everything goes through one shared connection. Names are first turned into atoms, propriedade
 * fetches the raw bytes of a property, and lista cuts those bytes into 32-bit values such as
 * window ids, atoms or a process id. fechar works the other way and sends a client message built
 * by enviarMensagem.
 */
#include "UJanelasX11.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include <QGuiApplication>

namespace JanelasX11 {

namespace {

// One connection of our own, opened on first use on the display Qt uses.
struct TConexao {
    // Null means that there is no usable X11 display; disponivel reports just this.
    xcb_connection_t* conexao = nullptr;
    xcb_window_t raiz = 0;
    TConexao()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            return;
        }
        int tela = 0;
        conexao = xcb_connect(nullptr, &tela);
        // xcb_connect answers an object even when it fails, so the error has to be asked for, and
        // the failed object must still be disconnected.
        if (xcb_connection_has_error(conexao)) {
            xcb_disconnect(conexao);
            conexao = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conexao));
        // xcb_connect put the number of the preferred screen in `tela`; the iterator has no direct
        // access, so it is advanced that many times. Screen 0 needs no step.
        for (int i = 0; i < tela && it.rem; ++i) {
            xcb_screen_next(&it);
        }
        raiz = it.data ? it.data->root : 0;
    }
    ~TConexao()
    {
        if (conexao) {
            xcb_disconnect(conexao);
        }
    }
};

TConexao& conexao()
{
    // The connection is tried once. A failed attempt is not repeated, and an open one is closed
    // when the program ends.
    static TConexao c;
    return c;
}

xcb_atom_t atomo(const char* nome)
{
    auto* c = conexao().conexao;
    // xcb replies are allocated with malloc and belong to the caller, so they are released with
    // free. The 0 argument makes the server create the atom if it does not exist yet.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(nome)), nome), nullptr),
        &std::free);
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

QByteArray propriedade(xcb_window_t janela, xcb_atom_t nome, xcb_atom_t tipo)
{
    auto* c = conexao().conexao;
    if (!c || nome == XCB_ATOM_NONE) {
        return {};
    }
    // The length is counted in 32-bit units, so at most 262144 bytes are read; a longer value is
    // cut there. A property of another type than `tipo` comes back without data.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, janela, nome, tipo, 0, 1u << 16), nullptr), &std::free);
    if (!r || r->type == XCB_ATOM_NONE) {
        return {};
    }
    // Copies the bytes, because the reply that holds them is freed on return.
    return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                      xcb_get_property_value_length(r.get()));
}

QList<quint32> lista(const QByteArray& dados)
{
    QList<quint32> ids;
    // A remainder shorter than four bytes is dropped: 10 bytes give two values. memcpy is used
    // because the byte array need not be aligned for a quint32.
    for (qsizetype i = 0; i + 4 <= dados.size(); i += 4) {
        quint32 id = 0;
        std::memcpy(&id, dados.constData() + i, 4);
        ids.append(id);
    }
    return ids;
}

void enviarMensagem(xcb_window_t destino, xcb_window_t janela, xcb_atom_t tipo, const quint32 (&dados)[5],
                    uint32_t mascara)
{
    // Zeroed first, so that the fields not set here go out as 0. `janela` is the window the
    // message is about and `destino` the one it is sent to; they differ when the window manager is
    // asked to act.
    xcb_client_message_event_t evento{};
    evento.response_type = XCB_CLIENT_MESSAGE;
    evento.format = 32;
    evento.window = janela;
    evento.type = tipo;
    std::memcpy(evento.data.data32, dados, sizeof(dados));
    xcb_send_event(conexao().conexao, 0, destino, mascara, reinterpret_cast<const char*>(&evento));
}

}  // namespace

bool disponivel()
{
    return conexao().conexao != nullptr;
}

QList<quint32> janelas()
{
    if (!disponivel()) {
        return {};
    }
    QList<quint32> ids = lista(propriedade(conexao().raiz, atomo("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW));
    // The fallback list is returned in its own order, since it does not describe stacking and
    // reversing it would mean nothing.
    if (ids.isEmpty()) {
        return lista(propriedade(conexao().raiz, atomo("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW));
    }
    // the stacking list runs bottom to top
    std::reverse(ids.begin(), ids.end());
    return ids;
}

QList<quint32> filhos(quint32 janela)
{
    auto* c = conexao().conexao;
    if (!c) {
        return {};
    }
    // Direct children only, in the server's order, bottom to top, the opposite of what janelas
    // answers. If the query fails, for instance because the window has gone, the list is empty.
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> r(
        xcb_query_tree_reply(c, xcb_query_tree(c, janela), nullptr), &std::free);
    QList<quint32> ids;
    if (r) {
        const xcb_window_t* f = xcb_query_tree_children(r.get());
        for (int i = 0; i < xcb_query_tree_children_length(r.get()); ++i) {
            ids.append(f[i]);
        }
    }
    return ids;
}

QString classe(quint32 janela)
{
    // WM_CLASS: instance name, NUL, class name, NUL
    const QList<QByteArray> partes = propriedade(janela, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty part, so index 1 is the class.
    // value() answers an empty array when that part is missing.
    return QString::fromLatin1(partes.value(1)).left(256);
}

QString titulo(quint32 janela)
{
    const QByteArray utf8 = propriedade(janela, atomo("_NET_WM_NAME"), atomo("UTF8_STRING"));
    if (!utf8.isEmpty()) {
        return QString::fromUtf8(utf8).left(256);
    }
    return QString::fromLatin1(propriedade(janela, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)).left(256);
}

pid_t pid(quint32 janela)
{
    const QList<quint32> valor = lista(propriedade(janela, atomo("_NET_WM_PID"), XCB_ATOM_CARDINAL));
    return valor.isEmpty() ? 0 : static_cast<pid_t>(valor.first());
}

void fechar(quint32 janela, bool aguardar)
{
    auto* c = conexao().conexao;
    if (!c) {
        return;
    }
    const xcb_atom_t excluir = atomo("WM_DELETE_WINDOW");
    const QList<quint32> protocolos = lista(propriedade(janela, atomo("WM_PROTOCOLS"), XCB_ATOM_ATOM));
    // A window that announces the protocol is told directly and can still ask its user or refuse.
    // The event mask of 0 used below delivers the message to the client that created the window.
    if (protocolos.contains(excluir)) {
        const quint32 dados[5] = {excluir, XCB_CURRENT_TIME, 0, 0, 0};
        enviarMensagem(janela, janela, atomo("WM_PROTOCOLS"), dados, XCB_EVENT_MASK_NO_EVENT);
    } else {
        const quint32 dados[5] = {XCB_CURRENT_TIME, 2, 0, 0, 0};  // 2: asked by a pager or tool
        // Sent to the root window with the substructure masks, because that is where a window
        // manager listens for such requests.
        enviarMensagem(conexao().raiz, janela, atomo("_NET_CLOSE_WINDOW"), dados,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    }
    if (aguardar) {
        // a round trip: the request has reached the server, which delivers the message
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    } else {
        xcb_flush(c);
    }
}

}  // namespace JanelasX11
