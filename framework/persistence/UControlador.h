#pragma once

#include "UObjetoInterface.h"

class TAtributo;
class TConexao;
class TValorImplicito;

// The business rules of an entity class, called by its registration controller before
// and after value changes, inserts, updates and deletes, when a registration starts and
// when a record is validated. A hook that raises stops the operation it surrounds; the
// unit of work it receives lets it read or write other objects in the same transaction.
// No hook names the entity type, so a service written for one type runs for a caller
// that names another (the generic windows name TObject).
class IGanchosServico : public virtual IInterface {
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

// The service of entity class T, as its registration controller holds it.
template <class T>
class IServico : public virtual IGanchosServico {};
