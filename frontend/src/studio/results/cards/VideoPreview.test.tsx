import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { useChinese } from '../../../test_support/translation';
import type { ResultItem } from '../run_items';
import { VideoPreview } from './VideoPreview';

beforeAll(useChinese);
afterEach(cleanup);

const WAITING = '全片合并预览准备中...';

const items = (...statuses: ResultItem['status'][]): ResultItem[] => statuses.map((status, id) => ({ id, status }));

describe('the merged preview before every scene is done', () => {
  // The fault: with every scene failed the preview kept saying it waited for them.
  it.each([
    { name: 'every scene failed', statuses: ['failed', 'failed', 'failed'] as const, failed: 3 },
    { name: 'two failed beside a finished one', statuses: ['failed', 'completed', 'failed'] as const, failed: 2 },
  ])('$name: it says nothing can be merged', ({ statuses, failed }) => {
    render(<VideoPreview type="content_video" items={items(...statuses)} />);
    screen.getByText('全片无法合并预览');
    screen.getByText(`${failed} 个分镜未能生成，重新生成后即可合并预览整条视频。`);
    expect(screen.queryByText(WAITING)).toBeNull();
  });

  it.each([
    { name: 'a failed scene is being generated again', statuses: ['failed', 'generating', 'failed'] as const },
    { name: 'a scene still waits its turn', statuses: ['completed', 'pending', 'failed'] as const },
  ])('$name: it waits', ({ statuses }) => {
    render(<VideoPreview type="content_video" items={items(...statuses)} />);
    screen.getByText(WAITING);
    screen.getByText('由于成片体积较大，为绝佳连播体验，请等待全部 3 个分镜生成解析完毕。');
  });
});
