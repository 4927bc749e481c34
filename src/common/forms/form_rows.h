// A form's controls written one row each: the row creates the control inside its parent, keeps it
// in the form's member, gives it its caption and its rectangle in twips (or its place in a
// layout) and connects its signals to the form's handlers. The rectangles are applied together,
// at the window's scale, when the form places its controls.
//
//     rows_.Add(FileOk, ButtonFrame, "Ok", {1530, 200, 1335, 420}).On(&QPushButton::clicked, &FileForm::FileOk_Click);
//     ...
//     rows_.Place(scale_);
#pragma once

#include <utility>
#include <vector>

#include <QBoxLayout>
#include <QGridLayout>
#include <QObject>
#include <QWidget>

#include "common/forms/twip_layout.h"

namespace tarnivex {

template <class Form>
class FormRows {
public:
    // A row just added: its control, and its signals connected to the form's handlers.
    template <class T>
    class Row {
    public:
        Row(T* control, Form* form) : control_(control), form_(form) {}
        // `handler` is a slot of the form or a function object run in the form's thread.
        template <class Signal, class Handler>
        Row& On(Signal signal, Handler handler) {
            QObject::connect(control_, signal, form_, std::move(handler));
            return *this;
        }
        T* operator->() const { return control_; }
        T* Control() const { return control_; }
        // The control's object name, which the layout checks show in their messages.
        Row& Named(const char* name) {
            control_->setObjectName(QString::fromLatin1(name));
            return *this;
        }

    private:
        T* control_;
        Form* form_;
    };

    explicit FormRows(Form* form) : form_(form) {}
    FormRows(const FormRows&) = delete;
    FormRows& operator=(const FormRows&) = delete;

    // A control placed by its rectangle; `args` go to its constructor before the parent
    // (a scroll bar's orientation). The caption is kept for Place: a literal or a static text.
    template <class T, class... Args>
    Row<T> Add(T*& member, QWidget* parent, const char* caption, TwipBox box, Args&&... args) {
        member = new T(std::forward<Args>(args)..., parent);
        SetCaption(member, caption);
        rows_.push_back({member, caption, box});
        return Row<T>(member, form_);
    }

    // A control placed by a layout, in its turn: created in the layout's widget.
    template <class T>
    Row<T> Add(T*& member, QBoxLayout* layout, const char* caption) {
        member = new T(layout->parentWidget());
        SetCaption(member, caption);
        layout->addWidget(member);
        return Row<T>(member, form_);
    }

    // Every rectangle row's caption and rectangle at the scale, in the order of the rows.
    void Place(const TwipScale& scale) const {
        for (const Placed& row : rows_) {
            SetCaption(row.Control, row.Caption);
            PlaceControl(scale, row.Control, row.Box);
        }
    }

private:
    struct Placed {
        QWidget* Control;
        const char* Caption;
        TwipBox Box;
    };
    Form* form_;
    std::vector<Placed> rows_;

public:
    // A cell of a grid layout and the rows and columns it spans.
    struct GridCell {
        int Row = 0;
        int Column = 0;
        int RowSpan = 1;
        int ColumnSpan = 1;
    };
    // A control placed by a grid layout in its cell: created in the layout's widget.
    template <class T>
    Row<T> Add(T*& member, QGridLayout* grid, const char* caption, GridCell cell) {
        member = new T(grid->parentWidget());
        SetCaption(member, caption);
        grid->addWidget(member, cell.Row, cell.Column, cell.RowSpan, cell.ColumnSpan);
        return Row<T>(member, form_);
    }
    // A control placed by a box layout with its share of the room the layout gives out.
    template <class T>
    Row<T> Add(T*& member, QBoxLayout* layout, const char* caption, int stretch) {
        member = new T(layout->parentWidget());
        SetCaption(member, caption);
        layout->addWidget(member, stretch);
        return Row<T>(member, form_);
    }

    // A composite panel placed by a layout, in its turn: `args` (what the panel works on) go to
    // its constructor before the parent, the layout's widget.
    template <class T, class... Args>
    Row<T> AddPanel(T*& member, QBoxLayout* layout, Args&&... args) {
        member = new T(std::forward<Args>(args)..., layout->parentWidget());
        layout->addWidget(member);
        return Row<T>(member, form_);
    }

    // A control placed by a layout at `index` among what it holds already: made after controls
    // that it stands above (its place in the tab order is where it is made).
    template <class T>
    Row<T> Insert(T*& member, QBoxLayout* layout, int index, const char* caption) {
        member = new T(layout->parentWidget());
        SetCaption(member, caption);
        layout->insertWidget(index, member);
        return Row<T>(member, form_);
    }
};

}  // namespace tarnivex
