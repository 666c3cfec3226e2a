import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { useEnglish } from '../../test_support/translation';
import { provisionalOutline } from '../outline_drafts';
import { normalizeSkillOutline } from '../outline_normalize';
import { useWorkflowStore } from '../store';
import OutlineStep from './OutlineStep';

beforeAll(useEnglish);

afterEach(() => {
  cleanup();
  useWorkflowStore.setState(useWorkflowStore.getInitialState(), true);
});

const video = { contentVideoAudioRole: 'voiceover', contentVideoGenerationMode: 'auto', contentVideoAspectRatio: '9:16' };

describe('step 2, read-only', () => {
  it('shows the provisional outline with its progress, then the finished one with its style card and briefs', () => {
    useWorkflowStore.setState({ contentType: 'image', currentStep: 2, outlineData: provisionalOutline('image', { images: [], audios: [] }, video, {}) });
    render(<OutlineStep />);
    expect(screen.getByRole('heading', { name: '编辑图文' })).toBeTruthy();
    expect(screen.getByText('AI 正在生成图文大纲，已完成 0 / 6 张')).toBeTruthy();
    expect(screen.getAllByText('生成中')).toHaveLength(6);
    act(() =>
      useWorkflowStore.getState().setOutlineData(
        normalizeSkillOutline({ style: 'retro', pages: [{ title: '封面标题' }, { title: '第二页', layout: 'list' }] }, 'image'),
      ),
    );
    expect(screen.getByText('调整整体风格和页面顺序，修改文案，打造完美图文')).toBeTruthy();
    expect(screen.getByText(/^整体风格：复古杂志/)).toBeTruthy();
    expect(screen.getByText('版式：清单列表 标题：第二页', { normalizer: (text) => text.replace(/\s+/g, ' ') })).toBeTruthy();
    expect(screen.queryByText('生成中')).toBeNull();
  });

  it('shows a failed outline with its error; the back button returns to step 1', () => {
    useWorkflowStore.setState({
      contentType: 'article',
      currentStep: 2,
      outlineData: { type: 'article', outline_status: 'failed', outline_error: '上游超时', chapters: [{ index: 0, outline_status: 'failed', content: '' }] },
    });
    render(<OutlineStep />);
    expect(screen.getByText('文章大纲生成失败：上游超时')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Previous' }));
    expect(useWorkflowStore.getState().currentStep).toBe(1);
  });
});
