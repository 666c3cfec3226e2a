import { createContext, useContext } from 'react';
import { useStore } from 'zustand';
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
export function useResultItems(): ResultItem[] {
  const epoch = useWorkflowStore((workflow) => workflow.workspaceEpoch);
  return useResults((state) => (state.epoch === epoch ? state.items : NO_ITEMS));
}
