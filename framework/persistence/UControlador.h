#pragma once

#include "UObjetoInterface.h"

class TAtributo;
class TConexao;
class TValorImplicito;

// The business rules of one entity class T, called by its registration controller before
// and after value changes, inserts, updates and deletes, when a registration starts and
// when a record is validated. A hook that raises stops the operation it surrounds; the
// unit of work it receives lets it read or write other objects in the same transaction.
template <class T>
class IServico : public virtual IInterface {
public:
    virtual void onBeforeValueChanged(const TAtributo* atributo, const TValorImplicito& newValue) = 0;
    virtual void onAfterValueChanged(const TAtributo* atributo, const TValorImplicito& oldValue) = 0;
    virtual void onBeforeInsert(TConexao& conexao) = 0;
    virtual void onAfterInsert(TConexao& conexao) = 0;
    virtual void onBeforeUpdate(TConexao& conexao) = 0;
    virtual void onAfterUpdate(TConexao& conexao) = 0;
    virtual void onBeforeDelete(TConexao& conexao) = 0;
    virtual void onAfterDelete(TConexao& conexao) = 0;
    virtual void onPrepareEdition(bool incluindo) = 0;
    virtual void onValidateRecord(bool incluindo) = 0;
};
