// Program body of Kestro Connect.
#include "UPrograma.h"

int main(int argc, char* argv[])
{
    return Programa::executar(argc, argv);
}
