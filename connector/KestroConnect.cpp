// Program body of Kestro Connect.
#include "janela/UPrograma.h"

int main(int argc, char* argv[])
{
    return Programa::executar(argc, argv);
}
