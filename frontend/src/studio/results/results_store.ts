import { createContext, useContext } from 'react';
import { useStore } from 'zustand';
import { useShallow } from 'zustand/react/shallow';
import { useWorkflowStore } from '../workspace/store';
import type { ResultsRun, ResultsState } from './results_run';
import type { ResultItem } from './run_items';

// The results screen's run, for its parts: each selects what it shows from
// the run's store and calls the run's operations.
export const ResultsRunContext = createContext<ResultsRun | null>(null);

export function useResultsRun(): ResultsRun {
  const run = useContext(ResultsRunContext);
  if (!run) throw new Error('the results run is used outside the results screen');
  return run;
}

export function useResults<T>(selector: (state: ResultsState) => T): T {
  return useStore(useResultsRun().store, selector);
}

const NO_ITEMS: ResultItem[] = [];

// Until the run starts for the creation now open, the items are still the
// previous creation's: none are shown.
export function shownItems(state: ResultsState, epoch: number): ResultItem[] {
  return state.epoch === epoch ? state.items : NO_ITEMS;
}

// What a part shows of the items. The part is drawn again only when the
// selected value changes: a plain value, or a list compared item by item.
export function useItemsView<T>(select: (items: ResultItem[], state: ResultsState) => T): T {
  const epoch = useWorkflowStore((workflow) => workflow.workspaceEpoch);
  return useResults(useShallow((state) => select(shownItems(state, epoch), state)));
}

export function useResultItems(): ResultItem[] {
  return useItemsView((items) => items);
}

// One item, looked up at the place it is expected first: a card is drawn
// again only when its own item changes.
export function useResultItem(id: number, position: number): ResultItem | undefined {
  return useItemsView((items) => (items[position]?.id === id ? items[position] : items.find((item) => item.id === id)));
}
