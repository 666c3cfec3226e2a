import { useState, type DragEvent } from 'react';

export interface CardDragRules {
  canDrag(position: number): boolean;
  canDrop(position: number): boolean;
  move(from: number, to: number): void;
}

// Drag and drop of the cards of one list: the dragged card's position
// travels with the drag, the card under the pointer is marked.
export function useCardDrag(rules: CardDragRules) {
  const [dragged, setDragged] = useState<number | null>(null);
  const [over, setOver] = useState<number | null>(null);
  const clear = () => {
    setDragged(null);
    setOver(null);
  };
  return {
    dragged,
    over,
    handleProps(position: number) {
      return {
        draggable: rules.canDrag(position),
        onDragStart: (event: DragEvent) => {
          if (!rules.canDrag(position)) {
            event.preventDefault();
            return;
          }
          event.dataTransfer.effectAllowed = 'move';
          event.dataTransfer.setData('text/plain', String(position));
          setDragged(position);
        },
        onDragEnd: clear,
      };
    },
    dropProps(position: number) {
      return {
        onDragEnter: () => {
          if (rules.canDrop(position)) setOver(position);
        },
        onDragOver: (event: DragEvent) => {
          if (rules.canDrop(position)) event.preventDefault();
        },
        onDrop: (event: DragEvent) => {
          event.preventDefault();
          const source = Number(event.dataTransfer.getData('text/plain') || dragged);
          if (rules.canDrop(position) && Number.isInteger(source) && source !== position) rules.move(source, position);
          clear();
        },
      };
    },
  };
}
