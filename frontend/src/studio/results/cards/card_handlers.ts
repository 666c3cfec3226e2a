import { useCallback, useState } from 'react';
import { pageEditText } from '../../style/page_brief';
import { useWorkflowStore } from '../../workspace/store';
import { downloadItem, downloadSource, itemFileName } from '../downloads';
import { itemLabel } from '../item_labels';
import { normalizeResultsOutline } from '../results_outline';
import type { ResultsRun } from '../results_run';
import type { MediaLoadFailure } from '../run_items';
import { resolveGenerationMode } from '../video_modes';

export type PageOverlay = { kind: 'text'; position: number; text: string } | { kind: 'ai'; position: number };

export interface CardHandlers {
  onRegenerate(): void;
  onStop(): void;
  onDownload(): void;
  onLoaded(): void;
  onLoadFailed(failure: MediaLoadFailure): void;
  onEditPage(): void;
  onAiModify(): void;
}

function currentOutline() {
  const { outlineData, contentType } = useWorkflowStore.getState();
  if (!outlineData) return null;
  const outline = normalizeResultsOutline(outlineData);
  return { outline, type: outlineData.type ?? contentType, mode: resolveGenerationMode(outline) };
}

// The handlers of the item cards: one set per item for the screen's life, so
// that a card whose item did not change keeps its props and is not drawn
// again. Each reads the item and the outline when it is called.
export function useCardHandlers(run: ResultsRun, openOverlay: (overlay: PageOverlay) => void): (id: number) => CardHandlers {
  const [made] = useState(() => new Map<number, CardHandlers>());
  return useCallback(
    (id: number) => {
      const known = made.get(id);
      if (known) return known;
      const position = () => run.getState().items.findIndex((item) => item.id === id);
      const handlers: CardHandlers = {
        onRegenerate: () => void run.regenerateItem(id),
        onStop: () => run.stopItem(id),
        onDownload: () => {
          const item = run.getState().items[position()];
          const current = currentOutline();
          if (!item || !current) return;
          const label = itemLabel(current.type, current.outline, id, position(), current.mode);
          void downloadItem(downloadSource(item), itemFileName(label, item, current.type));
        },
        onLoaded: () => run.markLoaded(id),
        onLoadFailed: (failure) => run.markMediaFailed(id, failure),
        onEditPage: () => {
          const page = currentOutline()?.outline.pages?.[position()];
          if (page) openOverlay({ kind: 'text', position: position(), text: pageEditText(page) });
        },
        onAiModify: () => openOverlay({ kind: 'ai', position: position() }),
      };
      made.set(id, handlers);
      return handlers;
    },
    [made, run, openOverlay],
  );
}
